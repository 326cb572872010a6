#include "app/Application.h"
#include "builder/SamplePacks.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "physics/GeomScene.h"
#include "render/RTech.h"
#include "support/FakeInputDevice.h"
#include "support/SettingChanges.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(StartupTechniquesTest, StartUpReadsTheLibraryAndTheLevelPacksTechniquesOfTheSampleGame) {
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    const std::string previousResourcePath = Settings::instance().getString("system", "resourcePath");
    Base::VariantList here(1);
    here[0].setString(std::string("."));
    Settings::instance().set("system", "resourcePath", here);
    SettingChanges samplePacks;
    samplePacks.set("system", "compressPack", Base::boolValue(Builder::samplePacksCompressed));
    std::filesystem::current_path(SAMPLE_GAME_FOLDER);
    {
        FakeInputDevice input;
        Application application(nullptr, &input);
        // The collision scene's "initialize" took it while start-up held the level's pack.
        auto* solid = dynamic_cast<RTech*>(GeomScene::solidTechnique().get());
        ASSERT_NE(solid, nullptr);
        solid->apply(0, true);
        application.update(0.02f);
        EXPECT_FALSE(ResourceMgr::instance().getTech("testSOLID", nullptr))
            << "the level's pack is released at the end of start-up";
        application.terminate();
        EXPECT_FALSE(GeomScene::solidTechnique());
    }
    std::filesystem::current_path(previousFolder);
    Base::VariantList previous(1);
    previous[0].setString(previousResourcePath);
    Settings::instance().set("system", "resourcePath", previous);
}
