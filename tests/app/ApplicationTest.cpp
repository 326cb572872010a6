/*
 * Runs a whole Application, from start-up through frames to terminate(), on a fake input device
 * and its own resource folder. The fixture puts key bindings and entity data in place before it
 * builds the application; a test then calls update() with a step in seconds and reads back the
 * scaled step, the game clock or the order in which entities were called. Keys arrive in two ways:
 * keysDown is the held state behind the speed axes, while onKeyDown() delivers the single press
 * that toggles movie capture. The tests where start-up or the saving of settings fails build their
 * own application instead of using the fixture.
 */
#include "app/Application.h"
#include "core/base/Errors.h"
#include "core/entity/EntityHost.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "platform/VirtualKeys.h"
#include "render/IRender.h"
#include "render/SceneMgr.h"
#include "sound/SoundSystem.h"
#include "support/FakeInputDevice.h"
#include "support/ResourceFolder.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// Shared by the Recorder instances, so the order of entries is the order of calls across entities.
// It outlives a single test, which is why the fixture clears it.
std::vector<std::string> frameLog;

// Logs execute and realize under its name. The default argument lets it be constructed without
// one.
class Recorder : public Entity {
    BASE_OBJECT(Recorder)
public:
    explicit Recorder(std::string name = "") : name(std::move(name)) {}
    void execute() override { frameLog.push_back("execute " + name); }
    void realize() override { frameLog.push_back("realize " + name); }
    void enable() override {}
    void disable() override {}
    std::string name;
};

// Keys nobody else presses drive the engine's own actions.
constexpr int32_t speedUpKey = VirtualKey::F1 + 19;
// F1 is offset 0, so offset 20 is F21. The fixture binds the same key by its text name, and the
// two have to change together.
constexpr int32_t speedDownKey = VirtualKey::F1 + 20;
constexpr int32_t movieKey = VirtualKey::F1 + 18;

// Builds the three values of a key binding: float scale, key name, integer flag. Flag 0 means the
// action is active while the key is held; 1 would invert it.
Base::VariantList keyBinding(float scale, const char* key) {
    Base::VariantList values(3);
    values[0].setFloat(scale);
    values[1].setString(std::string(key));
    values[2].setInt(0);
    return values;
}

// A "startup" list that names one instance of a registered class.
Formats::EntityDataDesc startupData() {
    Formats::EntityDataDesc data;
    // One "create" command whose first value is a class name. It has to match the name given to
    // BASE_REGISTER_CLASS below, and "recorder" is the instance name that the start-up test looks
    // up.
    data.commandLists = {{"startup",
                          {{"create", {Base::nameValue("ApplicationTestRecorder"),
                                       Base::nameValue("recorder"), Base::intValue(0)}}}}};
    return data;
}

class ApplicationTest : public testing::Test {
protected:
    ApplicationTest() {
        // Set before the Application is built, so that its input map finds the bindings. The
        // section name has to start with "PC", because other sections are not read for bindings.
        Settings::instance().set("PCApplicationTest", "speedUp", keyBinding(2.0f, "VK_F20"));
        Settings::instance().set("PCApplicationTest", "speedDown", keyBinding(4.0f, "VK_F21"));
        Settings::instance().set("PCApplicationTest", "movie", keyBinding(1.0f, "VK_F19"));
        application = std::make_unique<Application>(nullptr, &input);
        // Drops entries left by an earlier test or made during start-up, so that a test sees just
        // its own frames.
        frameLog.clear();
    }
    ~ApplicationTest() override {
        // Null after a test has reset the pointer itself. Other tests have already called
        // terminate(), so a second call must do no harm.
        if (application) application->terminate();
    }

    // The application holds a pointer to this device, so it is declared first and destroyed after
    // the application.
    FakeInputDevice input;
    ResourceFolder resources{startupData()};
    std::unique_ptr<Application> application;
};

}  // namespace

BASE_REGISTER_CLASS(Recorder, "ApplicationTestRecorder", Entity)

TEST_F(ApplicationTest, StartUpCreatesTheGameSubscribedToBothChannels) {
    EXPECT_EQ(Application::instance(), application.get());
    EXPECT_EQ(application->getTimeScale(), 1.0f);
    size_t index = 0;
    Base::RCRef<Entity> executed = application->getChannel(Base::Name("execute")).next(index);
    ASSERT_TRUE(executed);
    EXPECT_STREQ(executed->getClassInfo()->name().c_str(), "Game");
    // Back to 0 so that the second channel is also read from its first entry. Both channels must
    // give the same entity, not two instances of the same class.
    index = 0;
    EXPECT_EQ(application->getChannel(Base::Name("realize")).next(index), executed);
}

// The hud joins the execute channel first but with priority 500, so the world at 0 still runs
// before it. The world never joins the realize channel and logs no realize, which leaves three
// lines a frame and nine in all.
TEST_F(ApplicationTest, FramesRunExecuteByPriorityThenRealize) {
    Base::RCRef<Recorder> hud(new Recorder("hud")), world(new Recorder("world"));
    application->getChannel(Base::Name("execute")).add(hud.get(), 500);
    application->getChannel(Base::Name("execute")).add(world.get(), 0);
    application->getChannel(Base::Name("realize")).add(hud.get(), 500);
    for (int frame = 0; frame < 3; ++frame) application->update(0.02f);
    const std::vector<std::string> oneFrame = {"execute world", "execute hud", "realize hud"};
    std::vector<std::string> expected;
    for (int frame = 0; frame < 3; ++frame)
        expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
    EXPECT_EQ(frameLog, expected);
    Base::Variant width, height;
    ASSERT_TRUE(g_render->getGlobal(Base::Name("windowWidth"), width));
    ASSERT_TRUE(g_render->getGlobal(Base::Name("windowHeight"), height));
    EXPECT_EQ(width.asFloat(), g_render->getWidth());
    EXPECT_EQ(height.asFloat(), g_render->getHeight());
}

TEST_F(ApplicationTest, TimeScaleScalesTheStepAndTheGameClock) {
    application->update(0.5f);
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.5f);
    application->setTimeScale(0.0001f);
    application->update(0.5f);
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.00005f);
    EXPECT_FLOAT_EQ(application->gameClock(), 0.50005f);
}

TEST_F(ApplicationTest, TerminateReleasesTheGameAndTheChannels) {
    Base::RCRef<Recorder> listener(new Recorder("listener"));
    application->getChannel(Base::Name("execute")).add(listener.get(), 0);
    // One reference is the test's and one the channel's. A count of 1 after terminate() shows that
    // the channel let go.
    EXPECT_EQ(listener->refCount(), 2);
    application->terminate();
    EXPECT_EQ(listener->refCount(), 1);
}

// A scale of 2 on speedUp multiplies the step, 0.5 * 2 = 1.0, while a scale of 4 on speedDown
// divides it, 0.5 / 4 = 0.125. With both held the division is left out.
TEST_F(ApplicationTest, SpeedAxesScaleTheStep) {
    struct Case {
        std::set<int32_t> held;
        float step;
    };
    const Case cases[] = {
        {{}, 0.5f},
        {{speedUpKey}, 1.0f},
        {{speedDownKey}, 0.125f},
        {{speedUpKey, speedDownKey}, 1.0f},  // speeding up wins
    };
    for (const Case& c : cases) {
        input.keysDown = c.held;
        // The clock runs on through the cases because they share one application, so the growth is
        // compared and not the total.
        float clock = application->gameClock();
        application->update(0.5f);
        EXPECT_FLOAT_EQ(application->getDeltaTime(), c.step);
        EXPECT_FLOAT_EQ(application->gameClock() - clock, c.step);
    }
}

TEST_F(ApplicationTest, MovieCaptureStepsByAFixedTimeWhileTheClockKeepsRealTime) {
    // A press reported straight to the input map; the next update() sees it and switches the
    // capture on.
    application->inputMap().onKeyDown(movieKey);
    application->update(0.5f);
    EXPECT_TRUE(application->movieCapture());
    // The frame step is the fixed 0.04 whatever update() was given, but the clock still adds the
    // 0.5 that passed.
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.04f);
    EXPECT_FLOAT_EQ(application->gameClock(), 0.5f);

    // Speeding up applies to both times: the step is 0.04 * 2 = 0.08, and the clock grows by 0.3 *
    // 2 = 0.6 to 1.1.
    input.keysDown = {speedUpKey};
    application->update(0.3f);
    EXPECT_TRUE(application->movieCapture());
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.08f);
    EXPECT_FLOAT_EQ(application->gameClock(), 1.1f);

    // The speed key has to be let go first, or the real step checked below would be doubled to
    // 0.5.
    input.keysDown.clear();
    application->inputMap().onKeyDown(movieKey);
    application->update(0.25f);
    EXPECT_FALSE(application->movieCapture());
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.25f);
}

TEST_F(ApplicationTest, AMovieThatCannotBeWrittenLeavesTheFrameStepReal) {
    std::filesystem::remove_all("movie.avi");
    // A directory under the movie's name makes it impossible to open a file there. Whatever had
    // that name is removed first, since a plain file would make create_directory fail.
    std::filesystem::create_directory("movie.avi");
    application->inputMap().onKeyDown(movieKey);
    testing::internal::CaptureStderr();
    application->update(0.5f);
    std::string output = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all("movie.avi");
    EXPECT_NE(output.find("movie.avi"), std::string::npos);
    EXPECT_FALSE(application->movieCapture());
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.5f);
}

TEST_F(ApplicationTest, StartUpReadsTheEntityDataAndTheFirstFrameRunsItsStartupList) {
    ASSERT_NE(EntityMng::instance(), nullptr);
    // Start-up only reads the entity data; the "startup" list runs in the first update(), so the
    // instance must not exist yet.
    EXPECT_FALSE(EntityMng::instance()->find(Base::Name("recorder")));
    application->update(0.02f);
    EXPECT_TRUE(EntityMng::instance()->find(Base::Name("recorder")));
    application->terminate();
    EXPECT_EQ(EntityMng::instance(), nullptr);
}

TEST_F(ApplicationTest, IsTheEntityHostWhileItLives) {
    EXPECT_EQ(EntityHost::instance(), application.get());
    Base::RCRef<Recorder> listener(new Recorder("listener"));
    // Lower priorities come first, so -1 puts the listener ahead of the Game that start-up
    // subscribed, and next() from index 0 returns it.
    joinHostChannel(executeChannelName(), *listener, -1);
    size_t index = 0;
    EXPECT_EQ(application->getChannel(Base::Name("execute")).next(index).get(), listener.get());
    leaveHostChannel(executeChannelName(), *listener);
    EXPECT_EQ(listener->refCount(), 1);
    application->setTimeScale(0.5f);
    application->update(0.5f);
    // Both host functions report scaled time: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(hostDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(hostGameClock(), 0.25f);

    application->terminate();
    application.reset();
    EXPECT_EQ(EntityHost::instance(), nullptr);
}

TEST(ApplicationStartUp, FailsNamingAMissingEntityDataFile) {
    ResourceFolder resources;
    // Must happen before the constructor runs, which is also why the fixture cannot be used here.
    std::filesystem::remove(resources / "bin/entity.bin");
    try {
        Application application(nullptr);
        FAIL() << "start-up went on without entity data";
    } catch (const Base::Errors::Simple& error) {
        EXPECT_NE(error.message().find("entity.bin"), std::string::npos) << error.message();
    }
    // The destructor does not run for an object whose constructor threw, so start-up itself has to
    // undo these global pointers.
    EXPECT_EQ(Application::instance(), nullptr);
    EXPECT_EQ(EntityHost::instance(), nullptr);
    // What the start-up made before it failed went with it, the device's objects first.
    EXPECT_EQ(SceneMgr::instance(), nullptr);
}

// The process's settings, put back when the test ends.
struct SettingsPutBack {
    // Copied when the test begins and assigned back at its end. Declared ahead of the application,
    // it is destroyed after it, so the shut-down still works with the test's settings.
    const Settings previous = Settings::instance();
    ~SettingsPutBack() { Settings::instance() = previous; }
};

TEST(ApplicationShutDown, EndsEverythingWhenTheSettingsCannotBeSaved) {
    ResourceFolder resources;
    SettingsPutBack putBack;
    // With sound enabled a SoundSystem exists, which the end of the test needs to show that it was
    // shut down.
    Settings::instance().set("sound", "enabled", {Base::intValue(1)});
    {
        TempFolder removed;
        Settings::instance().save(removed / "settings.bin");
        // The settings keep this path while the folder goes at the end of the block, so the save
        // in terminate() has nowhere to write.
        Settings::instance() = Settings(removed / "settings.bin");
    }
    FakeInputDevice input;
    Application application(nullptr, &input);
    Base::RCRef<Recorder> listener(new Recorder("listener"));
    application.getChannel(Base::Name("execute")).add(listener.get(), 0);
    ASSERT_NE(Sound::SoundSystem::instance(), nullptr);

    testing::internal::CaptureStderr();
    // The failed save is reported, not thrown, and the steps after it still run: entities,
    // channels, renderer and sound all have to be gone.
    EXPECT_NO_THROW(application.terminate());
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_THAT(said, testing::HasSubstr("Application::terminate: settings not saved: "));
    EXPECT_EQ(EntityMng::instance(), nullptr);
    EXPECT_EQ(listener->refCount(), 1);
    EXPECT_EQ(g_render, nullptr);
    EXPECT_EQ(Sound::SoundSystem::instance(), nullptr);
}

TEST_F(ApplicationTest, EveryFrameAddsThePackLoadLine) {
    application->update(0.02f);
    const std::vector<DebugMessage>& messages = application->debugMessages();
    ASSERT_FALSE(messages.empty());
    const DebugMessage& line = messages.back();
    // The pattern must match the whole text, with exactly one decimal in both numbers, as in "12.5
    // %, 3.0 Mb".
    EXPECT_THAT(line.text, testing::MatchesRegex("[0-9]+\\.[0-9] %, [0-9]+\\.[0-9] Mb"));
    EXPECT_EQ(line.size, 20.0f);
    EXPECT_EQ(line.x, 0.0f);
    EXPECT_EQ(line.y, 30.0f);
}
