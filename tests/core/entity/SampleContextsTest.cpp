/*
 * Runs the application headless in a sample game folder and checks how a slot's active context is
 * loaded, unloaded and loaded again. The fixture does the start-up in its constructor, so the test
 * body begins with both contexts active. It then drives the level slot by hand through EntityMng,
 * and tells from the parameter trees of two instances which context supplied their entities.
 */
#include "app/Application.h"
#include "core/entity/BinScriptDB.h"
#include "core/entity/EntityMng.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The game started headless in the sample game folder: the start-up, then the level start.
class SampleContextsTest : public testing::Test {
protected:
    SampleContextsTest() {
        application_ = std::make_unique<Application>(nullptr);
        application_->update(0.02f);
        startLevel(*application_, 0.02f);
    }
    ~SampleContextsTest() override {
        application_->terminate();
    }

    static EntityMng& manager() { return *EntityMng::instance(); }
    // The name of the parameter tree that the instance's context supplied.
    static std::string paramsName(const char* instance) {
        // An unloaded instance has a null entity, and dynamic_cast of null gives null, so that
        // case ends as "no params" too.
        auto* params = dynamic_cast<BinScriptDB*>(manager().find(Base::Name(instance))->entity());
        if (!params || params->entries().size() != 1) return "no params";
        return params->entries()[0].name.c_str();
    }

    SampleGameFolder sampleFolder_;
    std::unique_ptr<Application> application_;
};

}  // namespace

TEST_F(SampleContextsTest, TheLevelStartActivatesBothContextsAndTheLevelUnloadsAndReloads) {
    EntitySlot& level = *manager().findSlot(Base::Name("level"));
    EntityCtx& level1 = *manager().findCtx(Base::Name("ctxLevel1"));
    EXPECT_EQ(manager().findSlot(Base::Name("global"))->active,
              manager().findCtx(Base::Name("ctxGlob")));
    EXPECT_EQ(level.active, &level1);
    EXPECT_EQ(paramsName("globalParams"), "ctxGlob");
    EXPECT_EQ(paramsName("levelParams"), "ctxLevel1");

    // An unload is asked for as a null target on a busy slot; one update carries it out, while the
    // global slot keeps its context.
    level.targetActive = nullptr;
    level.busy = true;
    manager().update();
    EXPECT_EQ(level1.state, EntityCtx::Idle);
    EXPECT_EQ(manager().find(Base::Name("levelParams"))->entity(), nullptr);
    EXPECT_TRUE(manager().find(Base::Name("globalParams"))->entity());

    // Loading again takes a request, updates until the state leaves Requested, and then finish,
    // after which the slot names the context active.
    level1.request();
    while (level1.state == EntityCtx::Requested) manager().update();
    level1.finish();
    EXPECT_EQ(level.active, &level1);
    EXPECT_EQ(paramsName("levelParams"), "ctxLevel1");
}
