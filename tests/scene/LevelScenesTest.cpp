/*
 * Runs the game in its sample folder and looks at the static meshes that level scenes put into the
 * draw lists. Each show replaces what the one before displayed, so the tests read the lists
 * between calls and compare them.
 */
#include "scene/LevelScenes.h"

#include "builder/CityPlan.h"
#include "core/app/Application.h"
#include "render/SceneMgr.h"
#include "scene/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The game started headless in the sample game folder: its first frame makes the level's scenes.
class LevelScenesTest : public testing::Test {
protected:
    LevelScenesTest() {
        std::filesystem::current_path(SAMPLE_GAME_FOLDER);
        application_ = std::make_unique<Application>(nullptr);
        application_->update(0.02f);
    }
    // Terminates the game while its folder is still current, then goes back to the folder the test
    // was started from.
    ~LevelScenesTest() override {
        application_->terminate();
        std::filesystem::current_path(previous_);
    }

    // The static meshes: the level's, not the car's nor its smoke.
    static std::vector<DrawElement> drawn() {
        std::vector<DrawElement> elements;
        for (const DrawList& list : SceneMgr::instance()->mainLists())
            std::copy_if(list.elements.begin(), list.elements.end(), std::back_inserter(elements),
                         [](const DrawElement& element) {
                             // Skips elements with an odd kind and those whose entity is not a
                             // Mesh.
                             return !(element.kind & 1) &&
                                    dynamic_cast<Node::Mesh*>(element.entity.get());
                         });
        return elements;
    }

private:
    // Read while the members are initialized, before the constructor body changes the folder.
    std::filesystem::path previous_ = std::filesystem::current_path();
    std::unique_ptr<Application> application_;
};

}  // namespace

TEST_F(LevelScenesTest, TheCityBringsItsDistrictsAsStaticLocations) {
    LevelScenes scenes;
    // The game's own stand-in shows the city already; showing a district alone replaces it.
    ASSERT_TRUE(scenes.show("level1\\city"));
    ASSERT_TRUE(scenes.show("level1\\zavodskoy"));
    const size_t oneDistrict = drawn().size();
    ASSERT_GT(oneDistrict, 0u);

    ASSERT_TRUE(scenes.show("level1\\city"));
    const std::vector<DrawElement> city = drawn();
    // Each district must add the same number of elements: if one gives 10, a plan of four
    // districts has to give 40.
    EXPECT_EQ(city.size(), oneDistrict * Builder::CityPlan::sample().districts.size());
    for (const DrawElement& element : city) {
        EXPECT_EQ(element.desc->flags, 0x180u);
        EXPECT_EQ(element.desc->opaqueLayer, 0);
        EXPECT_EQ(element.desc->transparentLayer, 0);
    }
    EXPECT_TRUE(LevelScenes::camera(*LevelScenes::sceneOf("level1\\city")));
}

TEST_F(LevelScenesTest, AMissingSceneShowsNothing) {
    LevelScenes scenes;
    ASSERT_TRUE(scenes.show("level1\\city"));
    ASSERT_TRUE(scenes.show("level1\\zavodskoy"));
    EXPECT_FALSE(scenes.show("level1\\nowhere"));
    // The failed call also has to clear the district shown before it.
    EXPECT_TRUE(drawn().empty());
    // The district scene has no camera of its own, while the city scene in the test above has one.
    EXPECT_FALSE(LevelScenes::camera(*LevelScenes::sceneOf("level1\\zavodskoy")));
}
