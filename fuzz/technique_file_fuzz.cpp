// A technique file at the shader-model-2 level, read over a library with a state of every kind as
// a pack's technique entry reads it; an instance of it is then applied and its states committed,
// as before a draw.
#include "core/base/Errors.h"
#include "formats/TechniqueWriter.h"
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/RenderEnvironment.h"
#include "render/RENDER.h"
#include "render/RTech.h"
#include "render/StateCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<RenderEnvironment> render;
    Formats::saveTechniqueLibrary(*render / "bin/PC/tech.bin", techniqueLibraryOfEveryKind());
    render->render().loadTechLibrary();
    writeFileBytes(*render / "bin/PC/sm2/fuzz.bin", {data, size});
    try {
        Base::RCRef<BaseTech> technique(new BaseTech("fuzz", {}));
        Base::RCRef<RTech> instance = technique->createInstance();
        instance->apply(0, true);
        StateCache::instance().commit();
    } catch (const Base::Errors::Unknown&) {
    }
    render->forgetInput();
    return 0;
}
