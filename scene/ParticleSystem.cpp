/*
 * Loads, advances, sorts, copies and saves a particle system. read builds one from a stream,
 * making emitters and fields by class name; update cuts a frame into sub-steps and ends with the
 * sort. order_ holds indices into particles_ and is renewed by the sort, not by step, so code that
 * calls step directly must sort before it uses the order. Emitters and fields stay sorted by name,
 * on which both the binary search and the layout of saved states rest.
 */
#include "scene/ParticleSystem.h"

#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/res/FileStreams.h"
#include "core/res/Settings.h"
#include "render/IRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Compares the text of the names, which is the same in every run. The sort is stable, so entries
// of equal name keep their file order.
template <class T>
void sortByName(std::vector<ParticleSystem::Entry<T>>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
}

// Needs entries sorted by sortByName. The search stops at the first name not below the key, hence
// the equality test: with "a" and "c" present, "b" stops at "c" and gives null. Of several equal
// names the first is found.
template <class T>
Base::RCRef<T> findByName(const std::vector<ParticleSystem::Entry<T>>& entries,
                          const Base::Name& name) {
    const auto before = [](const auto& entry, const Base::Name& key) {
        return std::strcmp(entry.name.c_str(), key.c_str()) < 0;
    };
    const auto found = std::lower_bound(entries.begin(), entries.end(), name, before);
    return found != entries.end() && found->name == name ? found->object : nullptr;
}

template <class T>
Base::RCRef<T> entryAt(const std::vector<ParticleSystem::Entry<T>>& entries, int32_t i) {
    // The sign is tested before the cast, since a negative index would turn into a huge size_t. An
    // index out of range gives null.
    return i >= 0 && size_t(i) < entries.size() ? entries[size_t(i)].object : nullptr;
}

// Entries until a class name of length 0; every class must be registered and derive from T.
template <class T>
void readEntries(aistream& in, const std::string& what, const char* kind,
                 std::vector<ParticleSystem::Entry<T>>& into) {
    for (;;) {
        const std::string className = readString(in);
        if (className.empty()) break;
        const Base::Name instanceName = readName(in);
        // An unknown class, one not derived from T and one that cannot be created all end up as a
        // null made and share one error. The isKindOf test is also what allows the unchecked
        // static_cast below.
        const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Base::Name(className));
        Base::RCRef<Base::Object> made = info && info->isKindOf(T::staticClassInfo())
                                             ? info->createInstance()
                                             : nullptr;
        if (!made)
            throw Base::Errors::Simple(what + ": \"" + className + "\" (" +
                                       instanceName.toString() + ") is no " + kind);
        Base::RCRef<T> object(static_cast<T*>(made.get()));
        object->read(in, what);
        into.push_back({instanceName, object});
    }
    sortByName(into);
}

}  // namespace

Base::RCRef<ParticleSystem> ParticleSystem::open(const std::string& name) {
    const std::string path =
        Settings::instance().getString("system", "resourcePath") + "\\bin\\particles\\" + name + ".bin";
    aifstream in;
    if (!in.open(path, modeRead))
        throw Base::Errors::Simple("The particle file \"" + path + "\" cannot be opened");
    return read(in, path);
}

Base::RCRef<ParticleSystem> ParticleSystem::read(aistream& in, const std::string& what) {
    Base::RCRef<ParticleSystem> system(new ParticleSystem);
    system->maxParticles = readInt32(in);
    if (system->maxParticles < 0 || system->maxParticles > particleLimit)
        throw Base::Errors::Simple(what + ": maxParticles " + std::to_string(system->maxParticles) +
                                   " is outside 0.." + std::to_string(particleLimit));
    system->maxStep = readFloat(in);
    // Written as a negated >= so that NaN is refused too. The lower bound limits the work of
    // update: one second at 0.001 is already about 1000 sub-steps.
    if (!(system->maxStep >= minStep))
        throw Base::Errors::Simple(what + ": maxStep " + std::to_string(system->maxStep) +
                                   " is below the shortest sub-step");
    // The file holds the twelve curves in the order of Particle's enum, Mass first and Frame last;
    // step pairs them with the values by that index.
    for (ParticleCurve& curve : system->attributeCurves) curve.read(in, what);
    readEntries(in, what, "particle emitter", system->emitters);
    readEntries(in, what, "particle field", system->fields);
    system->reset();
    return system;
}

void ParticleSystem::reset() {
    time_ = 0;
    particles_.clear();
    order_.clear();
    for (auto& entry : emitters) entry.object->reset();
    for (auto& entry : fields) entry.object->reset();
}

void ParticleSystem::update(float dt) {
    Vector3 eye;
    if (IRender* render = g_render) {
        Matrix4 view;
        render->getTransform(view, 1);
        // The eye is the point that the view matrix takes to the origin. Using the transpose as
        // the inverse holds only while the upper 3x3 part is a pure rotation. Without rotation, t
        // = (0, 0, 5) gives the eye (0, 0, -5).
        const Vector3 t{view.m[3][0], view.m[3][1], view.m[3][2]};
        // E = -(t R^T)
        for (int32_t i = 0; i < 3; ++i)
            (&eye.x)[i] = -(t.x * view.m[i][0] + t.y * view.m[i][1] + t.z * view.m[i][2]);
    }
    update(dt, eye);
}

void ParticleSystem::update(float dt, const Vector3& eye) {
    // A dt of 0.05 with maxStep 0.02 runs as 0.02, 0.02 and about 0.01. The last h equals what is
    // left of dt, so the loop ends at exactly 0. A dt of 0 or less takes no step but still sorts,
    // as the camera may have moved.
    while (dt > 0) {
        const float h = std::min(dt, maxStep);
        step(time_, h);
        time_ += h;
        dt -= h;
    }
    sortBackToFront(eye);
}

// The order matters: expired particles go first, which makes room under maxParticles, then the
// survivors move, then the emitters add new ones, and the curves come last so that new particles
// have current values before they are drawn.
void ParticleSystem::step(float t, float h) {
    const float end = t + h;
    for (size_t i = 0; i < particles_.size();) {
        Particle& particle = particles_[i];
        if (particle.lifetime < end - particle.birth) {
            // The last particle fills the gap, which avoids shifting the rest. i stays where it
            // is, because the particle moved in has not been tested yet.
            particle = particles_.back();
            particles_.pop_back();
            continue;
        }
        Vector3 force, pushed;
        for (auto& entry : fields) force = force + entry.object->apply(pushed, t, particle);
        // The mass is the current value left by the previous sub-step; mass() keeps it at 0.001 or
        // more, so this never divides by zero.
        const Vector3 a = force / particle.mass();
        // Must come before the velocity update, as it needs the old velocity. From rest, with a =
        // 10 and h = 0.02, the particle moves 0.002 and ends with speed 0.2.
        particle.position = particle.position + particle.velocity * h + a * (h * h / 2);
        particle.velocity = particle.velocity + a * h;
        particle.spin += particle.current[Particle::SpinRate] * h;
        ++i;
    }
    for (auto& entry : emitters) entry.object->emit(t, h, maxParticles, particles_);
    for (Particle& particle : particles_) {
        // Age as a fraction of the lifetime: born at 1 with lifetime 4, a particle is at 0.5 when
        // end is 3. Survivors stay at or below 1 thanks to the expiry test above. The curves start
        // from base each time, so no error builds up over the sub-steps.
        const float age = (end - particle.birth) / particle.lifetime;
        for (int32_t i = 0; i < Particle::valueCount; ++i)
            particle.current[i] = attributeCurves[size_t(i)].evaluate(age, particle.base[i]);
    }
}

// Only the indices are sorted; the particles stay in place. Squared distances give the same order
// as distances without the square root.
void ParticleSystem::sortBackToFront(const Vector3& eye) {
    const size_t count = particles_.size();
    order_.resize(count);
    sortKeys_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Particle& particle = particles_[i];
        const Vector3 d = particle.position - eye;
        particle.cameraDistance = d.dot(d);
        // A NaN distance (a particle driven off by bad forces) would break the sort's ordering.
        sortKeys_[i] = std::isnan(particle.cameraDistance) ? -std::numeric_limits<float>::infinity()
                                                           : particle.cameraDistance;
        order_[i] = int32_t(i);
    }
    // NaN distances, keyed as minus infinity, come last, as if nearest. Particles at equal
    // distance come in no fixed order.
    std::sort(order_.begin(), order_.end(),
              [this](int32_t a, int32_t b) { return sortKeys_[size_t(a)] > sortKeys_[size_t(b)]; });
}

Base::RCRef<IParticleEmitter> ParticleSystem::findEmitter(const Base::Name& name) const {
    return findByName(emitters, name);
}

Base::RCRef<IParticleEmitter> ParticleSystem::getEmitter(int32_t i) const { return entryAt(emitters, i); }

Base::RCRef<IParticleField> ParticleSystem::findField(const Base::Name& name) const {
    return findByName(fields, name);
}

Base::RCRef<IParticleField> ParticleSystem::getField(int32_t i) const { return entryAt(fields, i); }

// Copies the settings and gives the new system its own emitters and fields, in the same name
// order, so no sort is needed. Particles, order and time stay behind: the copy starts empty at
// time 0.
Base::RCRef<IParticleSystem> ParticleSystem::clone() const {
    Base::RCRef<ParticleSystem> copy(new ParticleSystem);
    copy->maxParticles = maxParticles;
    copy->maxStep = maxStep;
    copy->attributeCurves = attributeCurves;
    for (const auto& entry : emitters) copy->emitters.push_back({entry.name, entry.object->copy()});
    for (const auto& entry : fields) copy->fields.push_back({entry.name, entry.object->copy()});
    return copy;
}

// Emitter and field states carry no names or counts, so a state can only be loaded into a system
// with the same emitters and fields in the same order.
void ParticleSystem::save(aostream& out) {
    writeFloat(out, time_);
    writeUInt32(out, uint32_t(particles_.size()));
    for (const Particle& particle : particles_) {
        float words[Particle::floatCount];
        std::memcpy(words, &particle, sizeof words);
        for (float word : words) writeFloat(out, word);
    }
    writeUInt32(out, uint32_t(order_.size()));
    for (int32_t index : order_) writeInt32(out, index);
    for (auto& entry : emitters) entry.object->save(out);
    for (auto& entry : fields) entry.object->save(out);
}

// Particles, order and time are read into locals and replace the members only once all reads have
// passed, so an exception on the way leaves those members untouched.
void ParticleSystem::load(aistream& in) {
    const float time = readFloat(in);
    const int32_t count = readInt32(in);
    if (count < 0 || count > maxParticles)
        throw Base::Errors::Simple("A saved particle state holds " + std::to_string(count) +
                                   " particles, more than the system's " + std::to_string(maxParticles));
    checkCountFits(in, count, int32_t(sizeof(Particle)), "the saved particles");
    Particles particles(static_cast<size_t>(count));
    for (Particle& particle : particles) {
        float words[Particle::floatCount];
        for (float& word : words) word = readFloat(in);
        std::memcpy(&particle, words, sizeof words);
    }
    const int32_t orderCount = readInt32(in);
    // Readers of getOrder go by the particle count, so a shorter order would send them past its
    // end; the range test below does the same for the particle array.
    if (orderCount != count)
        throw Base::Errors::Simple("A saved particle state orders " + std::to_string(orderCount) +
                                   " of its " + std::to_string(count) + " particles");
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t& index : order) {
        index = readInt32(in);
        if (index < 0 || index >= count)
            throw Base::Errors::Simple("A saved particle state orders a particle it does not hold");
    }
    for (auto& entry : emitters) entry.object->load(in);
    for (auto& entry : fields) entry.object->load(in);
    time_ = time;
    particles_ = std::move(particles);
    // The vector moved in brings only its own capacity, so the constructor's reserve is repeated.
    particles_.reserve(256);
    order_ = std::move(order);
}
