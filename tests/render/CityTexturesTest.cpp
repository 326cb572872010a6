/*
 * Runs the application on a sample game folder, then asks the resource manager for city images by
 * name and checks each image and the texture made from it. The order matters: one update, then
 * startLevel, and only then the lookups, with terminate called before the application is
 * destroyed.
 */
#include "app/Application.h"
#include "core/res/ResourceMgr.h"
#include "render/IMAGE.h"
#include "render/IResTexture.h"
#include "support/FakeInputDevice.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

#include <gtest/gtest.h>


// The game started headless on the sample folder: its first frame makes the level's context
// active, whose pack holds the city's textures.
TEST(CityTexturesTest, TheLevelPackBringsEveryCityTextureWithItsMipChain) {
    SampleGameFolder folder;
    {
        FakeInputDevice input;
        Application application(nullptr, &input);
        application.update(0.02f);
        startLevel(application, 0.02f);
        struct Case {
            const char* name;
            int32_t imageFormat, textureFormat;
        };
        // The two formats do not pair off one to one: dxt1 goes with 12, while a8r8g8b8 and
        // compressed both end up as 3.
        const Case cases[] = {
            {"im\\asphalt", ImageFormat::dxt1, 12}, {"im\\road", ImageFormat::a8r8g8b8, 3},
            {"im\\pavement", ImageFormat::dxt1, 12}, {"im\\kerb", ImageFormat::dxt1, 12},
            {"im\\grass", ImageFormat::dxt1, 12},
            {"im\\facade", ImageFormat::compressed, 3}, {"im\\roof", ImageFormat::dxt1, 12},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Base::RCRef<ResImage> image = ResourceMgr::instance().getImage(c.name, 1);
            ASSERT_TRUE(image && image->image);
            EXPECT_EQ(image->image->getFormat(), c.imageFormat);
            // A full chain halves 256 down to 1: 256, 128, 64, 32, 16, 8, 4, 2, 1 makes nine
            // levels.
            EXPECT_EQ(image->image->getLevelCount(), 9);
            IResTexture* texture = image->image->getTexture();
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->getFormat(), c.textureFormat);
            EXPECT_EQ(texture->getWidth(), 256);
            EXPECT_EQ(texture->getHeight(), 256);
            EXPECT_EQ(texture->getLevels(), 9);
        }
        application.terminate();
    }
}
