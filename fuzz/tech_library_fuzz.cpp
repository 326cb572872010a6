// The technique library ("\bin\PC\tech.bin") as the render device reads it at start-up, every
// state applied to the device.
#include "core/base/Errors.h"
#include "fuzz/support/HarnessEnvironment.h"
#include "fuzz/support/RenderEnvironment.h"
#include "render/RENDER.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HarnessEnvironment<RenderEnvironment> render;
    writeFileBytes(*render / "bin/PC/tech.bin", {data, size});
    try {
        render->render().loadTechLibrary();
    } catch (const Base::Errors::Unknown&) {
    }
    render->forgetInput();
    return 0;
}
