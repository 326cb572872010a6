/*
 * Loads a technique from its file and hands out instances of it. The constructor picks the file by
 * name, hardware level and defines, then read() takes four counted sections in a fixed order from
 * one sequential stream. The states themselves are read by the state cache, which is told to
 * forget the fixed and bound ones when the technique ends.
 */
#include "render/BaseTech.h"

#include "core/base/StreamEncoders.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/ShaderGlobals.h"
#include "render/StateCache.h"
#include "render/TechniqueFiles.h"

namespace {

// The smallest entries of the sections: a name of one length byte, then a tag byte or a kind and
// a one-word body.
constexpr int32_t smallestParameter = 2;
constexpr int32_t smallestNamedState = 9;
constexpr int32_t smallestState = 8;

// itemBytes is the least an entry can take, so the count is checked against the stream before any
// entry is read.
int32_t readCount(aistream& in, int32_t itemBytes, const char* what) {
    int32_t count = int32_t(readUInt32(in));
    checkCountFits(in, count, itemBytes, what);
    return count;
}

// Level 0 stands in while the state cache has no render device.
int32_t capsLevel() {
    RENDER* render = StateCache::instance().render();
    return render ? render->getCapsLevel() : 0;
}

}  // namespace

BaseTech::BaseTech(const std::string& name, const TechDefines& defines) {
    readTechniqueData(techniqueFilePath(name, capsLevel(), defines), "technique file",
                      [this](aistream& in) { read(in); });
}

BaseTech::~BaseTech() {
    StateCache& cache = StateCache::instance();
    // Done in the destructor body because the members, and the states with them, are destroyed
    // right after it.
    for (const auto& state : fixedStates_) cache.forget(*state);
    for (const GlobalBinding& binding : globalBindings_) cache.forget(*binding.state);
}

void BaseTech::read(aistream& in) {
    const StateCache& cache = StateCache::instance();
    for (int32_t n = readCount(in, smallestParameter, "parameters"); n > 0; --n) {
        std::string name = readString(in);
        Base::Variant value;
        readValue(in, value);
        // A repeated name replaces the earlier value, here and among the named states.
        parameters_[name] = std::move(value);
    }
    for (int32_t n = readCount(in, smallestNamedState, "named states"); n > 0; --n) {
        std::string name = readString(in);
        namedStates_[name] = cache.readState(in);
    }
    for (int32_t n = readCount(in, smallestNamedState, "global bindings"); n > 0; --n) {
        Base::Name global = readName(in);
        std::unique_ptr<DeviceState> state = cache.readState(in);
        globalBindings_.push_back({std::move(state), ShaderGlobals::instance().bind(global)});
    }
    for (int32_t n = readCount(in, smallestState, "fixed states"); n > 0; --n)
        fixedStates_.push_back(cache.readState(in));
}

Base::RCRef<RTech> BaseTech::createInstance() {
    // The instance receives a counted reference to this technique, so the shared states outlive
    // every instance that uses them.
    return Base::RCRef<RTech>(new RTech(Base::RCRef<BaseTech>(this)));
}
