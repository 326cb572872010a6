// Every test process runs in a fresh working directory of its own, so files a test leaves there
// (settings.bin saved at shutdown, for one) never reach another test.
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "support/SampleFolderUnchanged.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
// Mesa's drivers keep allocations of their own until the process ends, and are unloaded before
// LeakSanitizer looks; kept mapped, their frames can be named and their leaks skipped here.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\nleak:libGLX_mesa\nleak:swrast_dri\nleak:libglapi\n";
}

static void keepGraphicsDriversMapped() {
    for (const char* library : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}
#else
static void keepGraphicsDriversMapped() {}
#endif

// A frame of the game begins by dropping the packs the loader thread let go of; the end of a test
// is such a point too, so that no test of the process finds an earlier test's pack still cached.
class LoaderReferencesDroppedAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        ResourceMgr::instance().releaseLoaderReferences();
    }
};

int main(int argc, char** argv) {
    // The sound tests play into OpenAL's silent device unless told otherwise, so that they run
    // the same on a machine with no sound card as under ctest.
    setenv("ALSOFT_DRIVERS", "null", 0);
    keepGraphicsDriversMapped();
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new LoaderReferencesDroppedAfterEachTest);
    testing::AddGlobalTestEnvironment(new SampleFolderUnchanged(SAMPLE_GAME_FOLDER));
    TempFolder workingDirectory;
    std::filesystem::current_path(workingDirectory / "");
    // The store's file is fixed at its first use: here, rather than in the folder of whichever
    // test came first, which is gone by the time a later test saves the settings.
    Settings::instance();
    int result = RUN_ALL_TESTS();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    return result;
}
