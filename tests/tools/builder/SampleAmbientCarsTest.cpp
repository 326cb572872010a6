#include "builder/SampleAmbientCars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

// Far cars stand 20 to 160 m from the camera, as many at once as the traffic drives.
constexpr size_t maxFarTriangles = 1000;

const std::map<std::string, Formats::AgmMeshDesc>& meshes() {
    static const std::map<std::string, Formats::AgmMeshDesc> byName = [] {
        std::map<std::string, Formats::AgmMeshDesc> found;
        for (auto& [name, mesh] : Builder::ambientCarMeshes()) found.emplace(name, mesh);
        return found;
    }();
    return byName;
}

// A mesh node of a scene and the mesh it draws.
struct MeshNode {
    std::string name;
    Vector3 position;
    const Formats::AgmMeshDesc* mesh;
};

std::vector<MeshNode> meshNodes(const Formats::SceneNodeDesc& scene) {
    std::vector<MeshNode> found;
    for (const Formats::SceneNodeDesc& child : scene.children)
        if (const auto* payload = std::get_if<Formats::SceneMeshDesc>(&child.payload))
            found.push_back({child.name, child.transform.translation,
                             &meshes().at(payload->geoName)});
    return found;
}

size_t drawnTriangles(const Formats::SceneNodeDesc& scene) {
    size_t count = 0;
    for (const MeshNode& node : meshNodes(scene))
        for (const Formats::AgmPartDesc& part : node.mesh->parts)
            if (part.values.flags & GeoPartFlags::drawn) count += part.triangles.size();
    return count;
}

// The drawn parts' triangles of one material, in the scene's frame.
std::vector<std::array<Vector3, 3>> trianglesOf(const MeshNode& node, const std::string& material) {
    std::vector<std::array<Vector3, 3>> found;
    const Formats::AgmMeshDesc& mesh = *node.mesh;
    for (const Formats::AgmPartDesc& part : mesh.parts) {
        if (!(part.values.flags & GeoPartFlags::drawn) ||
            mesh.materials[size_t(part.values.material)].name != material)
            continue;
        for (const auto& corners : part.triangles) {
            std::array<Vector3, 3> t;
            for (size_t c = 0; c < 3; ++c)
                t[c] = mesh.streams[0].positions[corners[c]] + node.position;
            found.push_back(t);
        }
    }
    return found;
}

// The texture of a material of the mesh.
std::string textureOf(const Formats::AgmMeshDesc& mesh, const std::string& material) {
    for (const Formats::AgmMaterialDesc& m : mesh.materials)
        if (m.name == material)
            return mesh.textures[size_t(m.values.slots[GeoMaterial::base].reference)].name;
    return "";
}

class SampleAmbientCarFarScene : public testing::TestWithParam<std::string> {};

// Seen from afar each car is still its own car: its body's shape and paint, windows, and four
// wheels at the near scene's hubs, in a fraction of the near scene's triangles.
TEST_P(SampleAmbientCarFarScene, IsTheCarWithWindowsAndWheelsInAFewTriangles) {
    const Formats::SceneNodeDesc nearScene = Builder::ambientCarScene(GetParam());
    const Formats::SceneNodeDesc farScene = Builder::ambientCarScene(GetParam() + "_L");
    const size_t near = drawnTriangles(nearScene), far = drawnTriangles(farScene);
    RecordProperty("nearTriangles", int(near));
    RecordProperty("farTriangles", int(far));
    EXPECT_LE(far, maxFarTriangles);
    EXPECT_LT(far * 3, near) << "near " << near << ", far " << far;

    const std::vector<MeshNode> nearNodes = meshNodes(nearScene);
    const std::vector<MeshNode> farNodes = meshNodes(farScene);
    const auto chassis = [](const std::vector<MeshNode>& nodes) {
        return *std::find_if(nodes.begin(), nodes.end(),
                             [](const MeshNode& n) { return n.name == "Chassis"; });
    };
    const MeshNode nearBody = chassis(nearNodes), farBody = chassis(farNodes);
    EXPECT_EQ(textureOf(*farBody.mesh, "paint"), textureOf(*nearBody.mesh, "paint"));

    // Windows: glass above the belt, all round the cabin.
    const auto glass = trianglesOf(farBody, "glass");
    ASSERT_FALSE(glass.empty());
    const auto middleOf = [](const std::array<Vector3, 3>& t) {
        return (t[0] + t[1] + t[2]) * (1.0f / 3);
    };
    bool left = false, right = false, front = false;
    for (const auto& t : glass) {
        const Vector3 middle = middleOf(t) - farBody.position;
        EXPECT_GT(middle.y, 0) << "glass under the middle of the body";
        left |= middle.x < -0.3f;
        right |= middle.x > 0.3f;
        front |= middle.z > 0.3f;
    }
    EXPECT_TRUE(left && right && front);

    // A tyre round each hub of the near scene's wheels.
    const auto tyres = trianglesOf(farBody, "tyre");
    size_t wheels = 0;
    for (const MeshNode& wheel : nearNodes) {
        if (wheel.name != "Wheel") continue;
        ++wheels;
        const bool around = std::any_of(tyres.begin(), tyres.end(), [&](const auto& t) {
            return (middleOf(t) - wheel.position).length() < 0.6f;
        });
        EXPECT_TRUE(around) << "no tyre round the hub at " << wheel.position.x << ", "
                            << wheel.position.z;
    }
    EXPECT_EQ(wheels, 4u);

    // The same size as the near body, whose bumpers reach its ends.
    const auto extent = [](const std::vector<std::array<Vector3, 3>>& triangles,
                           float Vector3::*axis) {
        float low = 1e9f, high = -1e9f;
        for (const auto& t : triangles)
            for (const Vector3& p : t) {
                low = std::min(low, p.*axis);
                high = std::max(high, p.*axis);
            }
        return high - low;
    };
    for (float Vector3::*axis : {&Vector3::x, &Vector3::y, &Vector3::z}) {
        const float nearSize = extent(trianglesOf(nearBody, "paint"), axis);
        EXPECT_NEAR(extent(trianglesOf(farBody, "paint"), axis), nearSize, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SampleAmbientCarFarScene,
                         testing::ValuesIn(Builder::ambientCarScenes()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
