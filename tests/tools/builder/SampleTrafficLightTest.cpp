/*
 * Checks the generated traffic light as a scene, where flags on named children choose the lamps
 * drawn, and as meshes, whose vertex positions and materials fix its size, its facing and which
 * lamps are lit.
 */
#include "builder/SampleTrafficLight.h"
#include "builder/SignTechnique.h"
#include "render/ITransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

TEST(SampleTrafficLight, ItsModelShowsRedWithEachLampLitAndDark) {
    const Formats::SceneNodeDesc scene = Builder::trafficLightScene();
    std::map<std::string, bool> drawn;
    for (const Formats::SceneNodeDesc& child : scene.children) {
        EXPECT_NE(child.name, "env_light");
        drawn[child.name] = (child.flags & Node::FlagDrawn) != 0;
    }
    const std::map<std::string, bool> lamps = {
        {"light_red_on", true},     {"light_red_off", false},  {"light_yellow_on", false},
        {"light_yellow_off", true}, {"light_green_on", false}, {"light_green_off", true}};
    for (const auto& [name, shown] : lamps) {
        // This must come before the lookup below: operator[] adds a missing name as false, which
        // would pass for a lamp expected to be hidden.
        ASSERT_TRUE(drawn.contains(name)) << name;
        EXPECT_EQ(drawn[name], shown) << name;
    }
    EXPECT_TRUE(drawn["mesh"]);
}

TEST(SampleTrafficLight, ItsFootIsAMetreDownAndItsLampsFaceMinusZ) {
    const std::vector<Formats::AgmMeshDesc> meshes = Builder::trafficLightMeshes();
    ASSERT_EQ(meshes.size(), 7u);
    float lowest = 1e9f;
    for (const Vector3& p : meshes[0].streams.front().positions) {
        lowest = std::min(lowest, p.y);
        EXPECT_LE(std::abs(p.x), Builder::trafficLightHalfWidth + 1e-6f);
        EXPECT_LE(std::abs(p.z), Builder::trafficLightHalfDepth + 1e-6f);
    }
    EXPECT_FLOAT_EQ(lowest, -1);
    for (size_t i = 1; i < meshes.size(); ++i) {
        // Mesh 0 is the body measured above. After it lit and dark lamps alternate, so 1, 3 and 5
        // use the sign technique and 2, 4 and 6 do not.
        const bool lit = i % 2 == 1;
        EXPECT_EQ(meshes[i].materials.front().technique == Builder::signTechniqueName, lit) << i;
        for (const Vector3& p : meshes[i].streams.front().positions)
            EXPECT_LT(p.z, -Builder::trafficLightHalfDepth) << i;
    }
}

}  // namespace
