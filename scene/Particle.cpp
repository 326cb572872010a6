/*
 * Steps a simulation by the host's frame time, keeps the box around its live particles and draws
 * them as quads with one of three techniques, picked by shadow role. Loading reads two names and
 * an atlas, then bindResources turns the names into a texture, techniques and a system. Later
 * calls reach the simulation through system() and do nothing with it when that is null. advance
 * leaves world bounds that getBounds converts to other spaces, while drawQuads fills buffers
 * shared between nodes and issues its draw call before another node can overwrite them.
 */
#include "scene/Particle.h"

#include "core/base/Errors.h"
#include "core/base/Extents.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityHost.h"
#include "core/res/ResourceMgr.h"
#include "render/DeviceReleases.h"
#include "render/IMAGE.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/SceneMgr.h"
#include "render/VertexBuffers.h"
#include "scene/MeshLights.h"
#include "scene/ParticleLights.h"

#include <algorithm>
#include <memory>

BASE_REGISTER_CLASS(Node::IParticle, "Node::IParticle", Node::IVisEntity)
BASE_REGISTER_CLASS(Node::Particle, "Particle", Node::IParticle)

namespace Node {

namespace {

// The quad index buffer and the dynamic vertex buffer that every particle node draws from, made
// on the main thread at the first draw on a device and let go before that device goes. Never
// destroyed: at exit the device may be gone already.
struct SharedBuffers {
    // The caps level the buffers were built for, -1 before the first build. The level decides the
    // vertex format, so a change makes forDevice build both buffers again.
    int32_t capsLevel = -1;
    std::unique_ptr<ResVertex> vertices;
    std::unique_ptr<ResIndex> indices;

    static SharedBuffers& forDevice(RENDER& render) {
        static auto* shared = new SharedBuffers;
        if (shared->vertices && shared->capsLevel == render.getCapsLevel()) return *shared;
        // Added only while no vertex buffer exists. A rebuild for a changed caps level finds the
        // old buffer still set and registers no second callback.
        if (!shared->vertices) DeviceReleases::add([] { *shared = {}; });
        shared->capsLevel = render.getCapsLevel();
        shared->vertices.reset(render.createVertexBuffer(
            ParticleVertices::bufferVertices,
            shared->capsLevel >= 2 ? ParticleVertices::formatFloatColours
                                   : ParticleVertices::formatPackedColours,
            true));
        shared->indices.reset(render.createIndexBuffer(ParticleVertices::bufferIndices, false));
        // The indices do not depend on the particles, so they are written once per build and a
        // draw only chooses how many of them to use.
        if (auto* indices = static_cast<uint16_t*>(shared->indices->lock())) {
            ParticleVertices::writeQuadIndices(indices);
            shared->indices->unlock();
        }
        return *shared;
    }
};

// The sets are static, so the returned reference stays valid after the call and its address can be
// handed to Tech::find. A value other than NO or CAST gives the RECEIVE set.
const TechDefines& shadowDefines(const char* value) {
    static const TechDefines no{{"SHADOW", "NO"}}, cast{{"SHADOW", "CAST"}}, receive{{"SHADOW", "RECEIVE"}};
    const std::string_view v(value);
    return v == "NO" ? no : v == "CAST" ? cast : receive;
}

}  // namespace

// Works on a copy and leaves the caller's colour alone. It is also passed as a callback to the
// light binding and the vertex writer, so its signature has to suit both.
Color scaleLightColor(const Color& colour, float factor) {
    Color scaled = colour;
    if (const SceneMgr* scenes = SceneMgr::instance()) scenes->scaleLightColor(scaled, factor);
    return scaled;
}

void Particle::create() {
    Transform::create();
    flags_ |= FlagDrawn;
    atlas_ = {};
}

void Particle::destroy() {
    // Must come before particles_ is cleared: emitters hold a counted reference back to this node,
    // and setOwners can no longer reach them once system() returns null.
    setOwners(nullptr);
    particles_ = nullptr;
    techReceive_ = nullptr;
    techCast_ = nullptr;
    techPlain_ = nullptr;
    texture_ = nullptr;
    Transform::destroy();
}

void Particle::enable() {
    Transform::enable();
    // Joins after the base class is enabled; disable undoes the two steps in the opposite order.
    joinHostChannel(executeChannelName(), *this);
}

void Particle::disable() {
    leaveHostChannel(executeChannelName(), *this);
    Transform::disable();
}

void Particle::execute() {
    advance(hostDeltaTime());
}

void Particle::advance(float dt) {
    // Cleared before the early return, so a node with no system or no live particles reports an
    // empty box at the origin instead of the box of an earlier step.
    boundsMin_ = boundsMax_ = Vector3::zero;
    IParticleSystem* simulation = system();
    if (!simulation) return;
    simulation->update(dt);
    // Count and array are fetched after update, since a step can add particles and so move the
    // array.
    const int32_t count = simulation->getParticleCount();
    const ::Particle* particles = simulation->getParticles();
    for (int32_t i = 0; i < count; ++i) {
        const ::Particle& p = particles[i];
        // Size counts as a half extent here: a particle at x = 5 with size 2 spans 3 to 7.
        const float s = p.current[::Particle::Size];
        const Vector3 low = p.position - Vector3{s, s, s}, high = p.position + Vector3{s, s, s};
        // The first particle replaces the zero box. Merging it instead would stretch the bounds to
        // the origin however far away the particles are.
        if (i == 0) {
            boundsMin_ = low;
            boundsMax_ = high;
            continue;
        }
        boundsMin_ = {std::min(boundsMin_.x, low.x), std::min(boundsMin_.y, low.y),
                      std::min(boundsMin_.z, low.z)};
        boundsMax_ = {std::max(boundsMax_.x, high.x), std::max(boundsMax_.y, high.y),
                      std::max(boundsMax_.z, high.z)};
    }
}

void Particle::update(int32_t state) {
    Transform::update(state);
    // bindResources leaves a newly bound system without this node as owner, and this call supplies
    // it. An emitter without an owner emits from the identity transform, and a field without one
    // is centred on the world origin.
    setOwners(this);
}

void Particle::setOwners(ITransform* owner) {
    IParticleSystem* simulation = system();
    if (!simulation) return;
    const Base::RCRef<ITransform> reference(owner);
    for (int32_t i = 0; i < simulation->getEmitterCount(); ++i) simulation->getEmitter(i)->setOwner(reference);
    for (int32_t i = 0; i < simulation->getFieldCount(); ++i) simulation->getField(i)->setOwner(reference);
}

IParticleSystem* Particle::system() const {
    // Null both when no resource is bound and when the bound resource holds no system.
    return particles_ ? static_cast<IParticleSystem*>(particles_->system.get()) : nullptr;
}

void Particle::bindResources() {
    // Detaches the previously bound system while it can still be reached; particles_ is replaced
    // below.
    setOwners(nullptr);
    ResourceMgr& resources = ResourceMgr::instance();
    texture_ = resources.getImage("im\\" + textureName_.toString(), 1);
    IResTexture* texture = texture_ && texture_->image ? texture_->image->getTexture() : nullptr;
    // Parallel to values: plain goes with NO, cast with CAST, receive with RECEIVE. Reordering one
    // array alone would load the wrong technique into a member.
    Base::RCRef<Tech>* techniques[3] = {&techPlain_, &techCast_, &techReceive_};
    const char* values[3] = {"NO", "CAST", "RECEIVE"};
    for (int32_t i = 0; i < 3; ++i) {
        *techniques[i] = Tech::find("particle", &shadowDefines(values[i]));
        if (*techniques[i]) (*techniques[i])->setTexture("tBase", texture);
    }
    particles_ = resources.getParticle(systemName_.toString());
    if (!particles_)
        Base::writeDiagnostic("The particle system \"" + systemName_.toString() +
                              "\" is not loaded: its node draws nothing");
}

void Particle::load(aistream& in) {
    Transform::load(in);
    systemName_ = readName(in);
    textureName_ = readName(in);
    atlas_.columns = readInt32(in);
    atlas_.rows = readInt32(in);
    // Has to precede the simulation's own load, because system() finds the system through the
    // resource bound here.
    bindResources();
    if (IParticleSystem* simulation = system()) simulation->load(in);
}

void Particle::save(aostream& out) {
    Transform::save(out);
    writeString(out, systemName_.c_str());
    writeString(out, textureName_.c_str());
    writeInt32(out, atlas_.columns);
    writeInt32(out, atlas_.rows);
    if (IParticleSystem* simulation = system()) simulation->save(out);
}

// Written in the order readState expects: the base state, then the two names. The atlas and the
// simulation's state are not part of it.
void Particle::writeState(aostream& out) {
    Transform::writeState(out);
    writeString(out, systemName_.c_str());
    writeString(out, textureName_.c_str());
}

void Particle::readState(aistream& in) {
    Transform::readState(in);
    systemName_ = readName(in);
    textureName_ = readName(in);
}

void Particle::readScenePayload(aistream& in, const Base::Name&) {
    systemName_ = readName(in);
    textureName_ = readName(in);
    atlas_.columns = readInt32(in);
    atlas_.rows = readInt32(in);
    bindResources();
}

// The stored box is in world space and is returned as it is unless local or parent space is asked
// for. Parent space goes through local space: with no rotation or scale, a node at world x = 10
// and local x = 3 turns a box centre at world 12 into local 2, then parent 5.
void Particle::getBounds(Extents& out, int32_t space, bool) {
    out = Extents::fromMinMax(boundsMin_, boundsMax_);
    if (space == SpaceLocal)
        out = Extents::fromTransformedBox(out.halfExtents, getTransform(SpaceWorld).inverse() * out.transform);
    else if (space == SpaceParent)
        out = Extents::fromTransformedBox(
            out.halfExtents, getTransform(SpaceLocal) * getTransform(SpaceWorld).inverse() * out.transform);
}

void Particle::drawVisible(const RenderContext& context) {
    if (!(flags_ & FlagDrawn)) return;
    RENDER* render = RENDER::instance();
    if (!render || !render->device()) return;
    if (SceneMgr* scenes = SceneMgr::instance()) {
        Color ambient = scenes->ambient();
        if (render->getCapsLevel() < 2) ambient = scaleLightColor(ambient, 0.5f);
        scenes->setAmbient(ambient);
    }
    // Lights are bound once for the whole node from its world position, not for single particles.
    bindParticleLights(*render, context.lights.data(), context.lightCount,
                       getPosition(SpaceWorld), scaleLightColor);
    const Shadow* shadow = MeshLights::receivedSelfShadow(context);
    if (!shadow) {
        drawQuads(techPlain_.get());
        return;
    }
    // The shadow texture and matrix are set before drawQuads, which applies the technique. If the
    // technique is null, drawQuads returns without drawing.
    if (techReceive_) techReceive_->setTexture("tShadow", shadow->selfMap.get());
    render->setTransform(MeshLights::shadowTransform, shadow->textureMatrix);
    drawQuads(techReceive_.get());
}

void Particle::drawShadowCaster(const ShadowCaster&) {
    if (flags_ & FlagDrawn) drawQuads(techCast_.get());
}

void Particle::drawQuads(Tech* technique) {
    IParticleSystem* simulation = system();
    RENDER* render = RENDER::instance();
    if (!simulation || !technique || !render || !render->device()) return;
    // Particles beyond maxQuads are not drawn, though advance still steps them and includes them
    // in the bounds.
    const int32_t count = std::min(simulation->getParticleCount(), ParticleVertices::maxQuads);
    if (count <= 0) return;
    SharedBuffers& buffers = SharedBuffers::forDevice(*render);
    // Only the quads drawn: the device sends every locked byte again.
    void* vertices = buffers.vertices->lockRange(0, 4 * size_t(count) * buffers.vertices->stride());
    if (!vertices) return;
    // The caps level test must match the one that chose the vertex format in forDevice, or the
    // colours written would not fit the buffer's layout.
    ParticleVertices::write(*simulation, count, atlas_, render->getCapsLevel() >= 2,
                            scaleLightColor, vertices);
    buffers.vertices->unlock();
    // Particle positions are already in world space, so the node's own transform must not be
    // applied again.
    render->setTransform(0, Matrix4::identity);
    technique->apply(0, true);
    buffers.indices->bind();
    buffers.vertices->bind(0);
    // Two triangles and four vertices per quad: 100 particles draw 200 triangles from 400
    // vertices.
    render->drawIndexed(0, 0, 0, uint32_t(2 * count), uint32_t(4 * count));
}

}  // namespace Node
