#include "builder/SampleScenes.h"

#include "builder/SampleParticles.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "scene/Light.h"

#include <algorithm>
#include <cmath>

namespace Builder {

namespace {

using Formats::SceneNodeDesc;

// m above the road, over the centre of mass of every sample car.
constexpr float startHeight = 1;

SceneNodeDesc sceneNode(const char* type, std::string name,
                        Formats::SceneNodePayload payload = {}) {
    SceneNodeDesc node;
    node.type = type;
    node.name = std::move(name);
    node.flags = Node::FlagDrawn;
    node.payload = std::move(payload);
    return node;
}

// A turn that looks along the direction (the node's z axis) with its x axis level.
Matrix3 facing(const Vector3& direction) {
    const Vector3 n = direction.normalized();
    const float h = std::sqrt(n.x * n.x + n.z * n.z);
    Matrix3 rows;
    rows.setRow(0, {n.z / h, 0, -n.x / h});
    rows.setRow(1, {-n.y * n.x / h, h, -n.y * n.z / h});
    rows.setRow(2, n);
    return rows;
}

Transform placedAt(const Vector3& position) {
    Transform t;
    t.translation = position;
    t.flags = Transform::Translated;
    return t;
}


float highestRoof(const CityPlan& plan, int32_t district) {
    float highest = 0;
    for (const CityBlock& block : plan.blocks)
        if (block.district == district)
            for (const CityBuilding& building : block.buildings)
                highest = std::max(highest, building.height);
    return highest;
}

// The node of a district in the city: at its centre on the ground, its "bound" a unit box scaled
// to the district's half-sizes and lifted to stand on the ground.
SceneNodeDesc location(const CityPlan& plan, int32_t district) {
    const GroundRect& area = plan.districts[size_t(district)].bounds;
    SceneNodeDesc node = sceneNode("Transform", plan.districts[size_t(district)].name);
    node.tag = "level_loc";
    node.transform = placedAt({area.centre().x, 0, area.centre().y});
    const Vector3 half{(area.maxX - area.minX) / 2, highestRoof(plan, district) / 2,
                       (area.maxZ - area.minZ) / 2};
    SceneNodeDesc bound = sceneNode("Transform", "bound");
    bound.transform = placedAt({0, half.y, 0});
    bound.transform.matrix = Matrix3::zero;
    bound.transform.matrix.m[0][0] = half.x;
    bound.transform.matrix.m[1][1] = half.y;
    bound.transform.matrix.m[2][2] = half.z;
    bound.transform.flags |= Transform::Scaled | Transform::ScaledUnevenly;
    node.children = {bound};
    return node;
}

SceneNodeDesc sun() {
    SceneNodeDesc sun = sceneNode("Light", "env_light",
                                  Formats::SceneLightDesc{Node::ILight::Directional,
                                                          {0, 1, 0.95f, 0.85f}, sunLight, {1, 0, 0}});
    sun.transform = looking({0, 100, 0}, {-0.4f, -0.8f, 0.45f});
    return sun;
}

}  // namespace

Formats::SceneNodeDesc drawnNode(const char* type, std::string name, const Vector3& position,
                                 Formats::SceneNodePayload payload) {
    Formats::SceneNodeDesc desc;
    desc.type = type;
    desc.name = std::move(name);
    desc.flags = Node::FlagDrawn;
    desc.transform.translation = position;
    desc.transform.flags = Transform::Translated;
    desc.payload = std::move(payload);
    return desc;
}

Transform looking(const Vector3& from, const Vector3& direction) {
    Transform t = placedAt(from);
    t.matrix = facing(direction);
    t.flags |= Transform::Rotated;
    return t;
}

SceneNodeDesc lightingInfo() {
    // The lower hardware levels scale light colours by contrast / (2 pi).
    Formats::SceneLocatorDesc values{{{"gamma", Base::floatValue(1.0f)},
                                      {"contrast", Base::floatValue(0.01f)},
                                      {"saturation", Base::floatValue(1.0f)}}};
    return sceneNode("Locator", "lighting_info", values);
}

Transform startPlace(const CityPlan& plan) {
    const float middle = plan.bounds.centre().y;
    const CityStreet* along = nullptr;
    for (const CityStreet& street : plan.streets)
        if (street.from.y == street.to.y &&
            (!along || std::fabs(street.from.y - middle) < std::fabs(along->from.y - middle)))
            along = &street;
    // Clear of the crossing at its west end, on the middle of the eastbound lane: to the right
    // of the centre line, which looking along +x is towards -z. A car placed there by its centre
    // of mass drops onto its wheels.
    const float west = std::min(along->from.x, along->to.x) + along->width;
    return looking({west, startHeight, along->from.y - along->width / 4}, {1, 0, 0});
}

SceneNodeDesc cityScene(const CityPlan& plan) {
    SceneNodeDesc city = sceneNode("Transform", "city");
    for (int32_t d = 0; d < int32_t(plan.districts.size()); ++d)
        city.children.push_back(location(plan, d));

    SceneNodeDesc start = sceneNode("Locator", "start", Formats::SceneLocatorDesc{});
    start.transform = startPlace(plan);
    city.children.push_back(start);

    // Behind the south edge and high above it, looking down at the middle, the far edge in sight.
    const Vector2 middle = plan.bounds.centre();
    const float depth = plan.bounds.maxZ - plan.bounds.minZ;
    const Vector3 eye{middle.x, 0.75f * depth, plan.bounds.minZ - 0.3f * depth};
    SceneNodeDesc camera = sceneNode(
        "Camera", "camera", Formats::SceneCameraDesc{1.0f, 0, 1.0f, std::max(1000.0f, 2 * depth)});
    camera.transform = looking(eye, Vector3{middle.x, 0, middle.y} - eye);
    city.children.push_back(camera);

    city.children.push_back(sceneNode(
        "Light", "ambient",
        Formats::SceneLightDesc{Node::ILight::Ambient, {0, 0.8f, 0.85f, 1}, 0.35f * sunLight,
                                {1, 0, 0}}));
    city.children.push_back(lightingInfo());
    city.children.push_back(sun());
    SceneNodeDesc particles = sceneNode("Transform", "particles");
    particles.children = cityParticleNodes(plan);
    city.children.push_back(std::move(particles));
    return city;
}

SceneNodeDesc districtScene(const CityPlan& plan, int32_t district, const std::string& mesh,
                            const std::string& colourName) {
    const CityDistrict& area = plan.districts[size_t(district)];
    SceneNodeDesc scene = sceneNode("Transform", area.name);
    // The mesh is laid out in the city's frame; the location stands at the district's centre.
    scene.transform = placedAt({-area.bounds.centre().x, 0, -area.bounds.centre().y});
    // The sun is the city's: one per district would light a car once for every district shown.
    scene.children = {lightingInfo()};
    SceneNodeDesc geometry =
        sceneNode("Mesh", "geometry", Formats::SceneMeshDesc{mesh, colourName});
    // Drawn, pickable and queryable: collision takes the district's triangles.
    geometry.flags = 7;
    scene.children.push_back(geometry);
    return scene;
}

Formats::EntityTypeDesc sceneType(const std::string& type) {
    // The main data block reads nothing and clears the light name; then "light", "scene".
    return {"Transform",
            type,
            {"light", "scene"},
            {int32_t(EntityDependency::endBit), int32_t(EntityDependency::endBit)},
            {{-1, 0}, {0, 1}, {1, 2}},
            {}};
}

void addSceneRecord(Formats::StageFilesDesc& stage, const std::string& type,
                    const SceneNodeDesc& scene, const std::string& light) {
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t lightName = stage.addValue([&](aostream& out) { writeString(out, light); });
    const int32_t record =
        stage.addValue([&](aostream& out) { Formats::writeSceneRecord(out, scene); });
    stage.records.push_back({type, {}, {{0, nothing}, {1, lightName}, {2, record}}});
}

}  // namespace Builder
