/*
 * Exercises the resource classes through three routes: creation by registered name, cloning, and
 * creation through the manager. The class registry must yield objects whose type id matches the
 * table, while clones must keep the contents of their source. The manager's images come from a
 * process-wide loader that the last test swaps, so that test holds a scope object which puts the
 * old loaders back.
 */
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/res/ResFile.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ResourceClassesTest, EveryKindIsRegisteredWithItsTypeId) {
    struct Case {
        const char* name;
        int32_t typeId;  // 0: registered without a factory
    } cases[] = {
        {"ResFile", resFile},     {"ResGeo", resGeometry},     {"ResImage", resImage},
        {"ResFont", resFont},     {"ResSound", resSound},      {"ResPack", resPack},
        {"ResParticle", resParticle}, {"ResTech", 0},          {"ResAnim", 0},
        {"ResVideo", resVideo},   {"Resource", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Base::Name(c.name));
        ASSERT_TRUE(info);
        const Base::ClassInfo* base = info->getBase();
        // A class without a base passes too, which lets the table include Resource itself.
        EXPECT_STREQ(base ? base->name().c_str() : "Resource", "Resource");
        Base::RCRef<Base::Object> made = info->createInstance();
        if (c.typeId == 0) {
            // Registered names without a factory are found, but createInstance gives null for
            // them.
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(static_cast<Resource&>(*made).typeId(), c.typeId);
    }
}

TEST(ResourceClassesTest, ClonesShareContentsAndMoviesCloneAsPlainMovies) {
    Base::RCRef<ResParticle> particle(new ResParticle);
    particle->system = new FakeContent("smoke");
    auto particleCopy = Base::dynamicRefCast<ResParticle>(particle->clone());
    ASSERT_TRUE(particleCopy);
    EXPECT_EQ(particleCopy->system, particle->system);

    Base::RCRef<ResPack> pack(new ResPack);
    pack->append(nullptr);  // entries without a resource are kept as null
    pack->append(particle);
    // The null entry counts, so the clone has 2 resources and not 1.
    EXPECT_EQ(Base::dynamicRefCast<ResPack>(pack->clone())->resources().size(), 2u);

    auto movie = Base::dynamicRefCast<ResVideo>(Base::RCRef<ResVideo>(new ResVideo)->clone());
    ASSERT_TRUE(movie);
    EXPECT_FALSE(movie->getFrame());
    EXPECT_FALSE(Base::RCRef<ResTech>(new ResTech(nullptr))->clone());
}

TEST(ResourceClassesTest, ImagesAreCreatedByTheRegisteredLoaderOnly) {
    // Declared before the manager, so it is destroyed after it and the loaders change back only
    // once the manager is gone.
    ScopedLoaders loaders;
    ResourceMgr manager(1000.0f);
    loaders->loadImage = nullptr;
    EXPECT_THROW(manager.createImage("gui\\skin", 0), Base::Errors::Simple);
    std::string asked;
    loaders->loadImage = [&](const std::string& name, int32_t) {
        asked = name;
        return std::shared_ptr<IMAGE>();
    };
    // The loader hands back a null image, yet the manager still returns a resource: only a missing
    // loader is an error.
    EXPECT_TRUE(manager.createImage("gui\\skin", 0));
    EXPECT_EQ(asked, "gui\\skin");
    EXPECT_FALSE(manager.getImage("gui\\skin", 0)) << "created images are not cached";
    EXPECT_TRUE(manager.getVideo("movies//intro.wmv")) << "an unplayable movie, not null";
}

}  // namespace
