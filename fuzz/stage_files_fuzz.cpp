// The stage files of the game's contexts ("<context>_entity.bin" and "<context>_states.bin"), read
// when the game's "startup" activates its contexts, and the values they give the members.
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "fuzz/support/GameEnvironment.h"
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/StageInput.h"

namespace {

// Every context of the sample game gets the same pair.
void writeStageFiles(const GameEnvironment& game, const StageInput& input) {
    const std::filesystem::path folder = game / "bin";
    const std::string suffix = "_entity.bin";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
        const std::string context = name.substr(0, name.size() - suffix.size());
        writeFileBytes(folder / name, input.entity);
        writeFileBytes(folder / (context + "_states.bin"), input.states);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<GameEnvironment> game;
    writeStageFiles(*game, splitStageInput({data, size}));
    EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
    try {
        EntityMng::instance()->load();
        EntityMng::instance()->runCmds(Base::Name("startup"));
    } catch (const Base::Errors::Unknown&) {
    }
    EntityMng::setInstance(nullptr);
    game->forgetDeviceCalls();
    return 0;
}
