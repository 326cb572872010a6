#include "app/Application.h"
#include "core/entity/EntityMng.h"
#include "scene/StateEvents.h"
#include "scene/StateMachine.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

// The game started headless in the sample game folder; the global context holds one machine.
class SampleStateMachine : public testing::Test {
protected:
    SampleStateMachine() {
        application_ = std::make_unique<Application>(nullptr);
    }
    ~SampleStateMachine() override {
        application_->terminate();
    }

    SampleGameFolder sampleFolder_;
    std::unique_ptr<Application> application_;
};

}  // namespace

TEST_F(SampleStateMachine, RunsAfterItsFirstFrameUntilAborted) {
    application_->update(0.02f);  // runs "startup", which creates the machine
    startLevel(*application_, 0.02f);  // its context runs
    application_->update(0.02f);  // the machine's first frame

    Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name("stateMachine"));
    ASSERT_TRUE(handle && handle->entity());
    auto& machine = dynamic_cast<StateMachine&>(*handle->entity());
    // The sample lists its states as "starting", "running" and "ended".
    EXPECT_EQ(machine.configuration(), std::vector<int32_t>{1});
    ASSERT_EQ(machine.variables().size(), 1u);
    EXPECT_EQ(machine.variables()[0].asInt(), 1);

    Base::Event::send(Base::RCRef<Base::Event>(new EventAbort), nullptr);
    EXPECT_TRUE(machine.configuration().empty());
}

TEST_F(SampleStateMachine, ARestoredMachineRunsOnWhereItWas) {
    application_->update(0.02f);
    startLevel(*application_, 0.02f);
    application_->update(0.02f);
    Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name("stateMachine"));
    ASSERT_TRUE(handle && handle->entity());

    handle->setWanted(false);
    handle->setActive(0);
    ASSERT_TRUE(handle->hasSavedBlock());
    handle->setWanted(true);
    handle->setActive(3);
    ASSERT_TRUE(handle->entity());
    auto& machine = dynamic_cast<StateMachine&>(*handle->entity());
    EXPECT_EQ(machine.configuration(), std::vector<int32_t>{1});
    ASSERT_EQ(machine.variables().size(), 1u);
    EXPECT_EQ(machine.variables()[0].asInt(), 1);

    // It still has its diagram: the abort ends it.
    Base::Event::send(Base::RCRef<Base::Event>(new EventAbort), nullptr);
    EXPECT_TRUE(machine.configuration().empty());
}
