#include "builder/SampleObjects.h"

#include "builder/SampleBox.h"
#include "builder/SampleCars.h"
#include "builder/SampleCity.h"
#include "builder/SampleGameplay.h"
#include "builder/SampleImages.h"
#include "builder/SamplePedestrians.h"
#include "builder/SampleScenes.h"
#include "builder/SampleTechniques.h"
#include "builder/ShapeBuilder.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "core/res/Resource.h"
#include "render/ITransform.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace Builder {

namespace {

const char* const placementType = "level1\\objects";
const char* const managerType = "ObjManager";

// Where across its pavement a prop stands, so that no gap between it and the building line is
// one a car can drive its nose into and be wedged in.
enum class Across { byTheBuildings, byTheKerb };

struct Prop {
    const char* type;       // the entity type the placement's tag names
    const char* className;  // SimpleObj stands, PhysObj can be pushed
    const char* scene;      // its model's scene type
    const char* geometry;
    std::array<float, 3> colour;
    std::vector<std::array<Vector3, 2>> boxes;  // low and high corners, standing on the origin
    float mass;                                 // kg, PhysObj only
    uint32_t stripe, ground;                    // the image's colours
    Across across;
};

const std::vector<Prop>& props() {
    static const std::vector<Prop> all = {
        {"propBench",
         "SimpleObj",
         "world\\propBench",
         "props\\bench",
         {0.9f, 0.8f, 0.7f},
         {{{{-0.8f, 0.4f, -0.25f}, {0.8f, 0.48f, 0.25f}}},
          {{{-0.75f, 0, -0.2f}, {-0.65f, 0.4f, 0.2f}}},
          {{{0.65f, 0, -0.2f}, {0.75f, 0.4f, 0.2f}}},
          {{{-0.8f, 0.48f, 0.2f}, {0.8f, 0.9f, 0.25f}}}},
         0,
         0x5a3a1e,
         0x8a5a2e,
         Across::byTheKerb},
        {"propKiosk",
         "SimpleObj",
         "world\\propKiosk",
         "props\\kiosk",
         {1, 1, 1},
         {{{{-1, 0, -0.7f}, {1, 2.3f, 0.7f}}}, {{{-1.1f, 2.3f, -0.8f}, {1.1f, 2.45f, 0.8f}}}},
         0,
         0xb02020,
         0xe0d8c0,
         Across::byTheBuildings},
        {"propLamp",
         "SimpleObj",
         "world\\propLamp",
         "props\\lamp",
         {0.7f, 0.7f, 0.7f},
         {{{{-0.07f, 0, -0.07f}, {0.07f, 4.4f, 0.07f}}},
          {{{-0.25f, 4.4f, -0.25f}, {0.25f, 4.65f, 0.25f}}}},
         0,
         0x303030,
         0x505050,
         Across::byTheKerb},
        {"propCrate",
         "PhysObj",
         "world\\propCrate",
         "props\\crate",
         {1, 1, 1},
         {{{{-0.4f, 0, -0.4f}, {0.4f, 0.8f, 0.4f}}}},
         20,
         0x6a4a22,
         0xb08040,
         Across::byTheBuildings},
        {"propBarrel",
         "PhysObj",
         "world\\propBarrel",
         "props\\barrel",
         {1, 1, 1},
         {{{{-0.3f, 0, -0.3f}, {0.3f, 0.9f, 0.3f}}}},
         60,
         0x1a4a8a,
         0x2a6ab0,
         Across::byTheBuildings},
    };
    return all;
}

// The order the props take along a pavement.
constexpr std::array<size_t, 6> sequence = {0, 2, 3, 1, 2, 4};
// Between two placements along a street, and the first one's distance from the
// street's end.
constexpr float spacing = 18, firstPlace = 9;
// From the kerb to the line along a pavement on which a prop's spot is chosen, clear of the
// pedestrians and the places; the prop then stands its own distance in from the kerb.
constexpr float spotFromKerb = 1.1f;
// Behind a prop that stands by the buildings: too narrow for any car's nose.
constexpr float behindGap = 0.1f;
// Either side of the widest car in the gap behind a prop that stands by the kerb.
constexpr float carMargin = 0.15f;
constexpr float pedestrianClearance = 8;
// No prop stands in a place's column or between it and a driver along the street.
constexpr float placeClearance = 8;

float widestCar() {
    float widest = 0;
    for (const SampleCar& car : sampleCars()) widest = std::max(widest, car.bodySize.x);
    return widest;
}

// From the kerb to the prop's centre, its boxes reaching that far either way across the street.
float fromKerb(const Prop& prop) {
    float halfDepth = 0;
    for (const auto& [low, high] : prop.boxes)
        halfDepth = std::max({halfDepth, -low.z, high.z});
    const float behind =
        prop.across == Across::byTheBuildings ? behindGap : widestCar() + 2 * carMargin;
    return CityPlan::pavementWidth - behind - halfDepth;
}

Formats::AgmMeshDesc propMesh(const Prop& prop) {
    ShapeBuilder shape;
    for (const auto& [low, high] : prop.boxes) shape.addBox(low, high);
    return shape.mesh(prop.type, prop.colour);
}

Formats::SceneNodeDesc propScene(const Prop& prop) {
    Formats::SceneNodeDesc root;
    root.name = prop.type;
    root.flags = Node::FlagDrawn;
    Formats::SceneNodeDesc mesh;
    mesh.type = "Mesh";
    mesh.name = "mesh";
    mesh.flags = Node::FlagDrawn;
    mesh.payload = Formats::SceneMeshDesc{prop.geometry, ""};
    root.children.push_back(mesh);
    return root;
}

// A prop's placement at a ground point, its x axis along the street.
Formats::SceneNodeDesc placement(const Prop& prop, int32_t index, const Vector2& at,
                                 const Vector2& along) {
    Formats::SceneNodeDesc node;
    node.name = std::string(prop.type) + std::to_string(index);
    node.tag = prop.type;
    node.flags = Node::FlagDrawn;
    node.transform.matrix.setRow(0, {along.x, 0, along.y});
    node.transform.matrix.setRow(1, {0, 1, 0});
    node.transform.matrix.setRow(2, {-along.y, 0, along.x});
    node.transform.translation = {at.x, CityPlan::kerbHeight, at.y};
    node.transform.flags = Transform::Rotated | Transform::Translated;
    return node;
}

// The ring's outer pavement south of the city, from the first street along z east of the middle
// one to the third, is left open: a long straight run of pavement and kerb with nothing standing
// on it. None in a plan with fewer streets.
std::optional<GroundRect> openPavement(const CityPlan& plan) {
    std::vector<float> xs;
    const CityStreet* ring = nullptr;
    for (const CityStreet& street : plan.streets) {
        if (street.from.x == street.to.x) xs.push_back(street.from.x);
        else if (!ring || street.from.y < ring->from.y) ring = &street;
    }
    std::sort(xs.begin(), xs.end());
    const size_t middle = xs.size() / 2;
    if (!ring || middle + 3 >= xs.size()) return std::nullopt;
    const float kerb = ring->from.y - ring->width / 2;
    return GroundRect{xs[middle + 1], kerb - CityPlan::pavementWidth, xs[middle + 3], kerb};
}

}  // namespace

bool onPavement(const CityPlan& plan, const Vector2& p) {
    return !plan.onStreet(p) && !plan.onForecourt(p) &&
           std::any_of(plan.blocks.begin(), plan.blocks.end(),
                       [&p](const CityBlock& b) { return b.bounds.contains(p); });
}

Formats::SceneNodeDesc objectPlacementScene(const CityPlan& plan) {
    const Formats::SceneNodeDesc pedestrians = pedestrianPlacements(plan);
    // A driver looking for a waiting pedestrian sees it clear of the props.
    const auto nearPedestrian = [&pedestrians](const Vector2& p) {
        return std::any_of(pedestrians.children.begin(), pedestrians.children.end(),
                           [&p](const Formats::SceneNodeDesc& node) {
                               const Vector3& at = node.transform.translation;
                               return (Vector2{at.x, at.z} - p).length() < pedestrianClearance;
                           });
    };
    std::vector<Vector2> places = {{CityPlan::garageEntrance.x, CityPlan::garageEntrance.z}};
    for (const Formats::PlaceDesc& place : gameplayOf(plan).places)
        places.push_back({place.position.x, place.position.z});
    for (const CityStation& station : plan.stations) places.push_back(station.stop);
    const auto nearPlace = [&places](const Vector2& p) {
        return std::any_of(places.begin(), places.end(), [&p](const Vector2& place) {
            return (place - p).length() < placeClearance;
        });
    };
    const std::optional<GroundRect> open = openPavement(plan);
    const auto onOpenPavement = [&open](const Vector2& p) { return open && open->contains(p); };
    Formats::SceneNodeDesc root;
    root.name = "objects";
    root.flags = Node::FlagDrawn;
    int32_t placed = 0;
    for (const CityStreet& street : plan.streets) {
        Formats::SceneNodeDesc group;
        group.name = street.name;
        group.flags = Node::FlagDrawn;
        const Vector2 run = street.to - street.from;
        const float length = run.length();
        const Vector2 along = run * (1 / length);
        const Vector2 side{-along.y, along.x};
        for (float t = firstPlace; t < length; t += spacing) {
            for (float s : {-1.0f, 1.0f}) {
                const Vector2 spot =
                    street.from + along * t + side * (s * (street.width / 2 + spotFromKerb));
                if (!onPavement(plan, spot) || nearPedestrian(spot)) continue;
                const Prop& prop = props()[sequence[size_t(placed) % sequence.size()]];
                const Vector2 at = spot + side * (s * (fromKerb(prop) - spotFromKerb));
                // Left out beside a place and on open pavement, so that the others keep their
                // spots and kinds.
                if (!nearPlace(spot) && !onOpenPavement(spot))
                    group.children.push_back(placement(prop, placed, at, along));
                ++placed;
            }
        }
        if (!group.children.empty()) root.children.push_back(std::move(group));
    }
    root.children.push_back(pedestrians);
    return root;
}

std::vector<StandingPropBox> standingPropBoxes(const CityPlan& plan) {
    std::vector<StandingPropBox> boxes;
    for (const Formats::SceneNodeDesc& group : objectPlacementScene(plan).children)
        for (const Formats::SceneNodeDesc& node : group.children)
            for (const Prop& prop : props())
                if (node.tag == prop.type && std::string(prop.className) == "SimpleObj")
                    for (const auto& [low, high] : prop.boxes)
                        boxes.push_back({node.transform, low, high});
    boxes.push_back(signBoxStanding(plan));
    return boxes;
}

void addSampleObjects(Formats::EntityDataDesc& data) {
    const int32_t noDependency = int32_t(EntityDependency::endBit);
    for (const Prop& prop : props()) {
        data.types.push_back(
            {prop.className, prop.type, {"res"}, {noDependency}, {{-1, 0}, {0, 1}}, {}});
        data.types.push_back(sceneType(prop.scene));
    }
    data.types.push_back(
        {"ObjManager", managerType, {"res"}, {noDependency}, {{-1, 0}, {0, 1}}, {}});
    data.types.push_back(sceneType(placementType));
    for (Formats::CommandListDesc& list : data.commandLists)
        if (list.name == "startup")
            list.commands.push_back(
                {"create",
                 {Base::nameValue(managerType), Base::nameValue("glob\\objManager"),
                  Base::intValue(1), Base::nameValue("global"), Base::nameValue("ctxGlob")}});
}

void addSampleObjectRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context != "ctxGlob") return;
    const int32_t nothing = stage.addValue([](aostream&) {});
    for (const Prop& prop : props()) {
        const int32_t res = stage.addValue([&prop](aostream& out) {
            writeString(out, prop.scene);
            if (std::string(prop.className) == "PhysObj") writeFloat(out, prop.mass);
        });
        stage.records.push_back({prop.type, {}, {{0, nothing}, {1, res}}});
        addSceneRecord(stage, prop.scene, propScene(prop));
    }
    const int32_t res = stage.addValue([](aostream& out) { writeString(out, placementType); });
    stage.records.push_back({managerType, {}, {{0, nothing}, {1, res}}});
    addSceneRecord(stage, placementType, objectPlacementScene(CityPlan::chosen()));
}

void addSampleObjectsPack(Formats::PackWriter& pack, int32_t capsLevel) {
    std::vector<Formats::AgmMeshDesc> meshes;
    for (const Prop& prop : props()) meshes.push_back(propMesh(prop));
    addMeshTechniques(pack, meshes, capsLevel);
    for (size_t i = 0; i < meshes.size(); ++i) {
        const Prop& prop = props()[i];
        // Boards or bands a quarter of a metre wide.
        addPlainImage(
            pack, ("im\\" + std::string(prop.type)).c_str(), 64,
            [&prop](int32_t x, int32_t) { return x % 16 < 2 ? prop.stripe : prop.ground; });
        pack.addEntry({Base::intValue(resGeometry), Base::stringValue(prop.geometry),
                       Base::stringValue(""), Base::stringValue("im\\"), Base::stringValue("")},
                      {Formats::agmBytes(meshes[i])});
    }
}

}  // namespace Builder
