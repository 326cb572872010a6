// The rule scene ("PC\scene.pddscene") read from disk as the rule core reads it at start-up;
// whatever it keeps, a read or a refusal, its chains list only segments it holds.
#include "core/base/Errors.h"
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/ScratchFolder.h"
#include "traffic/RuleScene.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<ScratchFolder> folder;
    const std::string path = *folder / "scene.pddscene";
    writeFileBytes(path, {data, size});
    std::ifstream file(path);
    PDDCore::Scene scene;
    try {
        scene.Load(file);
    } catch (const Base::Errors::Unknown&) {
    }
    for (const auto& [name, chain] : scene.chains)
        for (int32_t index : chain)
            if (index < 0 || size_t(index) >= scene.segments.size()) __builtin_trap();
    return 0;
}
