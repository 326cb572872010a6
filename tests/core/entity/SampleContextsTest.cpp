#include "core/entity/BinScriptDB.h"
#include "core/entity/EntityMng.h"
#include "core/res/ResourceMgr.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The sample game folder made the working directory, with a manager of its entity data.
class SampleContextsTest : public testing::Test {
protected:
    SampleContextsTest() {
        std::filesystem::current_path(SAMPLE_GAME_FOLDER);
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        manager().setResourceMgr(&resources);
        manager().load();
    }
    ~SampleContextsTest() override {
        EntityMng::setInstance(nullptr);
        std::filesystem::current_path(previous_);
    }

    static EntityMng& manager() { return *EntityMng::instance(); }
    // The name of the parameter tree that the instance's context supplied.
    static std::string paramsName(const char* instance) {
        auto* params = dynamic_cast<BinScriptDB*>(manager().find(Base::Name(instance))->entity());
        if (!params || params->entries().size() != 1) return "no params";
        return params->entries()[0].name.c_str();
    }

    const std::filesystem::path previous_ = std::filesystem::current_path();
    ResourceMgr resources{1000.0f};
};

}  // namespace

TEST_F(SampleContextsTest, StartupActivatesBothContextsAndTheLevelUnloadsAndReloads) {
    ASSERT_TRUE(manager().runCmds(Base::Name("startup")));
    EntitySlot& level = *manager().findSlot(Base::Name("level"));
    EntityCtx& level1 = *manager().findContext(Base::Name("level1"));
    EXPECT_EQ(manager().findSlot(Base::Name("global"))->active,
              manager().findContext(Base::Name("global")));
    EXPECT_EQ(level.active, &level1);
    EXPECT_EQ(paramsName("globalParams"), "global");
    EXPECT_EQ(paramsName("levelParams"), "level1");

    level.targetActive = nullptr;
    level.busy = true;
    manager().update();
    EXPECT_EQ(level1.state, EntityCtx::Idle);
    EXPECT_EQ(manager().find(Base::Name("levelParams"))->entity(), nullptr);
    EXPECT_TRUE(manager().find(Base::Name("globalParams"))->entity());

    level1.preload();
    while (level1.state == EntityCtx::Requested) manager().update();
    level1.activate();
    EXPECT_EQ(level.active, &level1);
    EXPECT_EQ(paramsName("levelParams"), "level1");
}
