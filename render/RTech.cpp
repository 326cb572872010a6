/*
 * Gives each user of a technique its own settable instance over one shared, loaded BaseTech. The
 * constructor clones the technique's named states, the setters change those clones by name, and
 * apply hands fixed, named and global states to the StateCache for the coming draw. The getters
 * take another path: they read the shared technique's parameters, not the clones. Start-up code
 * also registers the functions through which the resource system loads techniques and makes
 * instances.
 */
#include "render/RTech.h"

#include "core/base/Errors.h"
#include "core/res/ResourceLoaders.h"
#include "core/res/ResourceMgr.h"
#include "render/StateCache.h"
#include "render/TechniqueFiles.h"

#include <bit>
#include <cstring>

BASE_REGISTER_CLASS(Tech, "Tech", Resource)

namespace {

// Techniques in packs are read by this subsystem; users get instances over the cached one.
const bool loadersRegistered = [] {
    // The bool exists only to make this run during static initialisation.
    ResourceLoaders& loaders = ResourceLoaders::instance();
    loaders.loadTechnique = [](const std::string& name, const TechDefines& defines) {
        return Base::RCRef<Base::RCObject>(new BaseTech(name, defines));
    };
    loaders.createTechInstance = [](const ResTech& cached) -> Base::RCRef<Resource> {
        // A cached object of another kind yields a null instance instead of a bad cast.
        auto* technique = dynamic_cast<BaseTech*>(cached.technique.get());
        if (!technique) return nullptr;
        return technique->createInstance();
    };
    return true;
}();

}  // namespace

// Returns null both when nothing was found and when the resource is not a Tech, so callers must
// test the result. Each failed call writes the diagnostic, with the define code if there is one.
Base::RCRef<Tech> Tech::find(const std::string& name, const TechDefines* defines) {
    auto found = Base::dynamicRefCast<Tech>(ResourceMgr::instance().getTech(name, defines));
    if (!found) {
        std::string code = defines ? techniqueDefineCode(*defines) : std::string();
        Base::writeDiagnostic("The technique \"" + name + "\"" +
                              (code.empty() ? "" : " (defines " + code + ")") +
                              " is not loaded: draws with it are skipped");
    }
    return found;
}

RTech::RTech(Base::RCRef<BaseTech> technique) : technique_(std::move(technique)) {
    // Cloning keeps a value set on this instance from showing up in others over the same
    // technique. The loop reads the member technique_, because the constructor's argument has
    // already been moved from.
    for (const auto& [name, state] : technique_->namedStates()) states_[name] = state->clone();
}

// A user may let go of its instance between apply and the draw.
RTech::~RTech() {
    // The clones die with this instance, so the cache has to let go of them first. Fixed and
    // global states belong to the technique and are not forgotten here.
    for (const auto& [name, state] : states_) StateCache::instance().forget(*state);
}

// The unnamed first argument has no effect. Values set after this call are not requested again
// until the next apply.
void RTech::apply(int32_t, bool reset) {
    StateCache& cache = StateCache::instance();
    // Earlier requests must be dropped before the new ones are made, or this technique's own
    // states would be lost with them. Without reset, the requests add to those already there.
    if (reset) {
        cache.dropRequests();
        cache.raiseRestoreFlag();
    }
    for (const auto& state : technique_->fixedStates()) cache.request(*state);
    for (const auto& [name, state] : states_) cache.request(*state);
    // The value is read through its pointer at each apply, so a changed global takes effect then
    // without any setter call. It goes into the state before the state is requested. These states
    // are shared by the instances of the technique.
    for (BaseTech::GlobalBinding& binding : technique_->globalBindings()) {
        binding.state->setValue(*binding.value);
        cache.request(*binding.state);
    }
}

// The pointer stays owned by this instance. An unknown name gives null, which the setters take as
// nothing to do, so a caller may set values that a technique does not have.
DeviceState* RTech::state(std::string_view name) const {
    auto found = states_.find(name);
    return found == states_.end() ? nullptr : found->second.get();
}

void RTech::setValue(std::string_view name, const Base::Variant& value) {
    if (DeviceState* named = state(name)) named->setValue(value);
}

void RTech::setData(std::string_view name, const void* data, uint32_t byteCount) {
    if (DeviceState* named = state(name)) named->setData(byteCount, data);
}

// Like the other typed setters, wraps the value in a Variant so that its type tag travels with it
// to the state.
void RTech::setMatrix(std::string_view name, const Matrix4& matrix) {
    Base::Variant value;
    value.setMatrix4(matrix);
    setValue(name, value);
}

void RTech::setVector4(std::string_view name, float f0, float f1, float f2, float f3) {
    const float floats[4] = {f0, f1, f2, f3};
    Base::Variant value;
    value.setFloat4(floats);
    setValue(name, value);
}

void RTech::setVector3(std::string_view name, const Vector3& vector) {
    Base::Variant value;
    value.setVector3(vector);
    setValue(name, value);
}

void RTech::setFloat(std::string_view name, float number) {
    Base::Variant value;
    value.setFloat(number);
    setValue(name, value);
}

void RTech::setInt(std::string_view name, int32_t number) {
    Base::Variant value;
    value.setInt(number);
    setValue(name, value);
}

void RTech::setBool(std::string_view name, bool flag) {
    Base::Variant value;
    value.setBool(flag);
    setValue(name, value);
}

void RTech::setTexture(std::string_view name, IResTexture* texture) {
    // The cast gives null for an unknown name as well as for a state that is not a texture state,
    // so one test covers both.
    if (auto* textureState = dynamic_cast<TextureState*>(state(name)))
        textureState->setTexture(texture);
}

// The floats are read only from a parameter that holds them: another tag's payload is no
// pointer to floats.
const Base::Variant* RTech::parameter(std::string_view name, uint32_t tag,
                                      uint32_t otherTag) const {
    // Callers that accept a single type pass the same tag twice. The pointer leads into the shared
    // technique's parameters, so it is for reading only.
    const BaseTech::Parameters& parameters = technique_->parameters();
    auto found = parameters.find(name);
    if (found == parameters.end()) return nullptr;
    uint32_t held = found->second.tag();
    return held == tag || held == otherTag ? &found->second : nullptr;
}

// If the parameter is missing or of another type, out keeps its old value, so a caller can preset
// a default. The other getters leave out alone for a missing name too.
void RTech::getMatrix(std::string_view name, Matrix4& out) const {
    if (const Base::Variant* value = parameter(name, Base::Variant::Matrix, Base::Variant::Matrix))
        out = value->asMatrix4();
}

void RTech::getVector4(std::string_view name, float out[4]) const {
    // Copies four floats, so out must have room for all of them.
    if (const Base::Variant* value = parameter(name, Base::Variant::Float4, Base::Variant::Float4))
        std::memcpy(out, value->asFloat4(), 4 * sizeof(float));
}

void RTech::getVector3(std::string_view name, Vector3& out) const {
    // A Float4 is accepted too and loses its last component: (1, 2, 3, 4) is read as (1, 2, 3).
    const Base::Variant* value = parameter(name, Base::Variant::Vector, Base::Variant::Float4);
    if (!value) return;
    if (value->tag() == Base::Variant::Vector)
        out = value->asVector3();
    else
        out = Vector3{value->asFloat4()[0], value->asFloat4()[1], value->asFloat4()[2]};
}

// The payload word, whatever the parameter's tag.
bool RTech::parameterWord(std::string_view name, uint32_t& word) const {
    const BaseTech::Parameters& parameters = technique_->parameters();
    auto found = parameters.find(name);
    if (found == parameters.end()) return false;
    word = found->second.word();
    return true;
}

void RTech::getFloat(std::string_view name, float& out) const {
    uint32_t word = 0;
    // Reinterprets the bits without converting: the word 0x3f800000 reads as 1.0, while an integer
    // parameter holding 1 reads as about 1.4e-45.
    if (parameterWord(name, word)) out = std::bit_cast<float>(word);
}

void RTech::getInt(std::string_view name, int32_t& out) const {
    uint32_t word = 0;
    // The same holds the other way round: a float parameter of 1.0 reads as 1065353216.
    if (parameterWord(name, word)) out = int32_t(word);
}

void RTech::getBool(std::string_view name, bool& out) const {
    uint32_t word = 0;
    // Only the lowest byte counts: 0x00000001 is true, 0x00000100 is false.
    if (parameterWord(name, word)) out = (word & 0xff) != 0;
}
