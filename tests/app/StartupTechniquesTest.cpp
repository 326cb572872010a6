/*
 * Starts the whole application on the sample game folder and ends it again, to pin how long the
 * collision scene's technique lives. It must be usable after start-up, although the level's pack
 * can no longer be looked up by then, and be gone once the application has terminated.
 */
#include "app/Application.h"
#include "core/res/ResourceMgr.h"
#include "physics/GeomScene.h"
#include "render/RTech.h"
#include "support/FakeInputDevice.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>


TEST(StartupTechniquesTest, StartUpReadsTheLibraryAndTheLevelPacksTechniquesOfTheSampleGame) {
    SampleGameFolder folder;
    {
        FakeInputDevice input;
        Application application(nullptr, &input);
        // The collision scene's "initialize" took it while start-up held the level's pack.
        auto* solid = dynamic_cast<RTech*>(GeomScene::solidTechnique().get());
        ASSERT_NE(solid, nullptr);
        solid->apply(0, true);
        application.update(0.02f);
        startLevel(application, 0.02f);
        EXPECT_FALSE(ResourceMgr::instance().getTech("testSOLID", nullptr))
            << "the level's pack is released at the end of start-up";
        application.terminate();
        EXPECT_FALSE(GeomScene::solidTechnique());
    }
}
