/*
 * Runs an Application on a null render and checks its start-up, frame order, time scaling,
 * shutdown and debug line. Recorder entities are added to the execute and realize channels; update
 * calls them and they append to the shared frameLog, which shows the order of the calls. The
 * fixture builds a fresh application and empties the log for each test.
 */
#include "core/app/Application.h"
#include "render/NullRender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> frameLog;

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

class ApplicationTest : public testing::Test {
protected:
    ApplicationTest() {
        auto render = std::make_unique<NullRender>();
        // The application takes ownership of the render, so the raw pointer is fetched first; it
        // is valid while the application holds the render.
        device = render.get();
        application = std::make_unique<Application>(nullptr, std::move(render));
        frameLog.clear();
    }
    // Also runs after the test that terminates by itself, so a second terminate has to be
    // harmless.
    ~ApplicationTest() override { application->terminate(); }

    NullRender* device;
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
    // next works from index, so the search of the second channel starts at 0 again.
    index = 0;
    EXPECT_EQ(application->getChannel(Base::Name("realize")).next(index), executed);
}

TEST_F(ApplicationTest, FramesRunExecuteByPriorityThenRealize) {
    Base::RCRef<Recorder> hud(new Recorder("hud")), world(new Recorder("world"));
    // hud joins first but with 500, world second with 0: the lower number runs first whatever the
    // order of joining. world is not in the realize channel and so appears once a frame.
    application->getChannel(Base::Name("execute")).add(hud.get(), 500);
    application->getChannel(Base::Name("execute")).add(world.get(), 0);
    application->getChannel(Base::Name("realize")).add(hud.get(), 500);
    for (int frame = 0; frame < 3; ++frame) application->update(0.02f);
    const std::vector<std::string> oneFrame = {"execute world", "execute hud", "realize hud"};
    std::vector<std::string> expected;
    for (int frame = 0; frame < 3; ++frame)
        expected.insert(expected.end(), oneFrame.begin(), oneFrame.end());
    EXPECT_EQ(frameLog, expected);
    EXPECT_EQ(device->globalFloat(Base::Name("windowWidth")), device->getWidth());
    EXPECT_EQ(device->globalFloat(Base::Name("windowHeight")), device->getHeight());
}

TEST_F(ApplicationTest, TimeScaleScalesTheStepAndTheGameClock) {
    application->update(0.5f);
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.5f);
    application->setTimeScale(0.0001f);
    application->update(0.5f);
    // 0.5 * 0.0001 = 0.00005, and the clock sums the scaled steps: 0.5 + 0.00005 = 0.50005.
    EXPECT_FLOAT_EQ(application->getDeltaTime(), 0.00005f);
    EXPECT_FLOAT_EQ(application->gameClock(), 0.50005f);
}

TEST_F(ApplicationTest, TerminateReleasesTheGameAndTheChannels) {
    Base::RCRef<Recorder> listener(new Recorder("listener"));
    application->getChannel(Base::Name("execute")).add(listener.get(), 0);
    // One reference is the local one, the other the channel's, which terminate must give back.
    EXPECT_EQ(listener->refCount(), 2);
    application->terminate();
    EXPECT_EQ(listener->refCount(), 1);
}

TEST_F(ApplicationTest, EveryFrameAddsThePackLoadLine) {
    application->update(0.02f);
    const std::vector<DebugMessage>& messages = application->debugMessages();
    ASSERT_FALSE(messages.empty());
    const DebugMessage& line = messages.back();
    EXPECT_THAT(line.text, testing::MatchesRegex("[0-9]+\\.[0-9] %, [0-9]+\\.[0-9] Mb"));
    EXPECT_EQ(line.size, 20.0f);
    EXPECT_EQ(line.x, 0.0f);
    EXPECT_EQ(line.y, 30.0f);
}
