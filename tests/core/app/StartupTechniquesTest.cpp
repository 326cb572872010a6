/*
 * Starts an Application in the sample game's folder and checks which techniques can be found
 * during and after start-up. A registered probe class looks one up in its initialize static and
 * keeps it in a global; the test then applies it, runs a frame and sees that the cache no longer
 * offers it.
 */
#include "core/app/Application.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "render/RTech.h"
#include "support/FakeInputDevice.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What the "initialize" statics find in the resource cache while start-up holds the level's pack.
Base::RCRef<Resource> solidAtStartup;

class StartupTechniqueProbe : public Base::Object {
    BASE_OBJECT(StartupTechniqueProbe)
public:
    static void bindScript(Base::ClassBinder<StartupTechniqueProbe>& bind) {
        bind.staticMethod<&StartupTechniqueProbe::initialize>("initialize");
    }
    static void initialize() { solidAtStartup = ResourceMgr::instance().getTech("testSOLID", nullptr); }
};

}  // namespace

BASE_REGISTER_CLASS(StartupTechniqueProbe, "StartupTechniqueProbe", void)

TEST(StartupTechniquesTest, StartUpReadsTheLibraryAndTheLevelPacksTechniquesOfTheSampleGame) {
    // The working folder and the resource path belong to the whole process, so both are saved here
    // and put back at the end for later tests.
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    const std::string previousResourcePath = Settings::instance().getString("system", "resourcePath");
    Base::VariantList here(1);
    here[0].setString(std::string("."));
    Settings::instance().set("system", "resourcePath", here);
    std::filesystem::current_path(SAMPLE_GAME_FOLDER);
    {
        FakeInputDevice input;
        Application application(nullptr, &input);
        ASSERT_TRUE(solidAtStartup);
        auto* solid = dynamic_cast<RTech*>(solidAtStartup.get());
        ASSERT_NE(solid, nullptr);
        solid->apply(0, true);
        application.update(0.02f);
        EXPECT_FALSE(ResourceMgr::instance().getTech("testSOLID", nullptr))
            << "the level's pack is released at the end of start-up";
        // The global would outlive the application, so its reference goes before terminate.
        solidAtStartup.reset();
        application.terminate();
    }
    std::filesystem::current_path(previousFolder);
    Base::VariantList previous(1);
    previous[0].setString(previousResourcePath);
    Settings::instance().set("system", "resourcePath", previous);
}
