/*
 * Builds the sample data of the game's interface: entity types and start commands, stage records
 * and pack entries. These three parts meet only through names and keys, so a type's value keys
 * must match those in its records, and the scene's mesh name must match the pack's entry. The
 * catalogue and the stations are worked out from the sample cars and the chosen city plan, and a
 * station without road under it stops the build. The goal marker is one scene recorded in two
 * contexts, while its column mesh goes into the interface pack.
 */
#include "builder/SampleInterface.h"

#include "builder/CityPlan.h"
#include "builder/SampleCars.h"
#include "builder/SampleCity.h"
#include "builder/SampleFonts.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/SampleSkin.h"
#include "builder/SampleTechniques.h"
#include "builder/ShapeBuilder.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "core/res/ResourceTypes.h"
#include "formats/AtxWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/SkinWriter.h"
#include "render/ITransform.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Builder {

namespace {

using Base::intValue;
using Base::nameValue;

const char* const interfaceContext = "interface";
const char* const interfaceInstance = "interface\\GameInterface";
const char* const markerType = "charTargetScene";
const char* const columnMesh = "interface\\column";
const char* const columnImage = "im\\targetColumn";

// Price in roubles, tank in litres, litres per second at full throttle, damage threshold.
struct CatalogValues {
    float price, tank, consumption, threshold;
};

// Keyed by the sample car's name; sampleCatalog looks up each car here, so a new sample car needs
// its own row.
const std::map<std::string, CatalogValues>& catalogValues() {
    static const std::map<std::string, CatalogValues> values = {
        {"hatch", {4000, 40, 0.010f, 0.30f}},     {"micro", {6000, 35, 0.011f, 0.28f}},
        {"compact", {9000, 45, 0.013f, 0.30f}},   {"sedan", {15000, 60, 0.018f, 0.32f}},
        {"offroad", {30000, 80, 0.027f, 0.40f}},  {"roadster", {45000, 50, 0.022f, 0.26f}},
        {"limo", {60000, 90, 0.030f, 0.35f}},
    };
    return values;
}


// The second number of each pair in the values is the key its record uses: 1 for "gui_data", 2 for
// "cars", 3 for "petrol". Reordering the parameters means changing addSampleInterfaceRecords too.
Formats::EntityTypeDesc interfaceType() {
    const auto end = int32_t(EntityDependency::endBit);
    return {"GameInterface", "GameInterface", {"gui_data", "cars", "petrol"}, {end, end, end},
            {{-1, 0}, {0, 1}, {1, 2}, {2, 3}}, {}};
}

Formats::EntityTypeDesc markerSceneType() {
    const auto end = int32_t(EntityDependency::endBit);
    return {"Transform", markerType, {"light", "scene"}, {end, end}, {{-1, 0}, {0, 1}, {1, 2}}, {}};
}

// A square column 1 m wide and 1.125 m high, standing 0.125 m below its origin: scaled by the
// game, it reaches the road from a marker placed 0.5 m above it.
Formats::AgmMeshDesc columnMeshDesc() {
    ShapeBuilder shape;
    const float r = 0.5f, bottom = -0.125f, top = 1.0f;
    const Vector3 corners[4] = {{-r, 0, -r}, {r, 0, -r}, {r, 0, r}, {-r, 0, r}};
    for (int32_t i = 0; i < 4; ++i) {
        const Vector3 a = corners[i], b = corners[(i + 1) % 4];
        // The corners lie around the origin, so the middle of a side also points outwards from the
        // column: the first side gives (0, 0, -0.5).
        const Vector3 normal = (a + b) * 0.5f;
        shape.addQuad({Vector3{a.x, bottom, a.z}, Vector3{b.x, bottom, b.z}, Vector3{b.x, top, b.z},
                       Vector3{a.x, top, a.z}},
                      normal);
    }
    Formats::AgmMeshDesc mesh = shape.mesh("targetColumn", {0.3f, 1.0f, 0.4f});
    mesh.materials[0].values.opacity = 0.5f;
    mesh.queryTree = false;
    return mesh;
}

// The root carries the type's name and the column hangs below it as a child. The column names its
// mesh by columnMesh, the same name under which addSampleInterfacePack stores the geometry.
Formats::SceneNodeDesc markerScene() {
    Formats::SceneNodeDesc root;
    root.name = markerType;
    root.flags = Node::FlagDrawn;
    Formats::SceneNodeDesc column;
    column.type = "Mesh";
    column.name = "column";
    column.flags = Node::FlagDrawn;
    column.payload = Formats::SceneMeshDesc{columnMesh, ""};
    root.children.push_back(column);
    return root;
}

// One frame of the damage glass, 64 texels square: a faint pane, cracked from a point near its
// upper right by more rays the more broken it is, the last frame shattered.
std::vector<uint8_t> glassFrame(int32_t frame) {
    constexpr int32_t size = 64;
    std::vector<uint32_t> texels(size * size, 0x28b0c8e0u);
    const float cx = 40, cy = 22;
    // Frame 0 gets no rays and stays a plain pane; frames 1 to 3 get 5, 10 and 15.
    const int32_t rays = frame * 5;
    for (int32_t ray = 0; ray < rays; ++ray) {
        const float angle = float(ray) * 2.39996f;  // the golden angle spreads them evenly
        // Three lengths take turns, so the cracks do not end on one circle: in frame 1 they are
        // 26, 32 and 38 texels, in frame 3 they are 54, 60 and 66.
        const float length = 12.0f + float(frame) * 14.0f + float(ray % 3) * 6.0f;
        // Steps of half a texel leave no gaps in the line, whatever its angle. A ray that leaves
        // the image can't come back, so it ends there.
        for (float t = 0; t < length; t += 0.5f) {
            const int32_t x = int32_t(cx + std::cos(angle) * t);
            const int32_t y = int32_t(cy + std::sin(angle) * t);
            if (x < 0 || y < 0 || x >= size || y >= size) break;
            texels[size_t(y * size + x)] = 0xe0ffffffu;
        }
    }
    std::vector<uint8_t> bytes(texels.size() * 4);
    // Writes each texel with its lowest byte first, whatever the byte order of the building
    // machine: 0x28b0c8e0 becomes e0 c8 b0 28, that is blue, green, red, alpha.
    for (size_t i = 0; i < texels.size(); ++i)
        for (size_t k = 0; k < 4; ++k) bytes[4 * i + k] = uint8_t(texels[i] >> (8 * k));
    return bytes;
}

void addGlassImage(Formats::PackWriter& pack) {
    addSampleImage(pack, "gui\\glass", [] {
        constexpr int32_t frames = 4;
        std::vector<uint8_t> all;
        // The frames are joined in order into a single block of 4 * 64 * 64 * 4 = 65536 bytes, so
        // the size here must agree with the one in glassFrame.
        for (int32_t frame = 0; frame < frames; ++frame) {
            const std::vector<uint8_t> one = glassFrame(frame);
            all.insert(all.end(), one.begin(), one.end());
        }
        return Formats::encodeAtx({0, 64, 64, 3, 1, frames}, {all});
    });
}

}  // namespace

std::vector<Formats::CatalogCarDesc> sampleCatalog() {
    std::vector<Formats::CatalogCarDesc> catalog;
    for (const SampleCar& car : sampleCars()) {
        // at throws std::out_of_range for a car that has no row, so the build stops instead of
        // selling it with zero values.
        const CatalogValues& values = catalogValues().at(car.name);
        catalog.push_back({values.price, values.tank, values.consumption, values.threshold,
                           "car_" + car.name, "car\\" + car.name, car.name});
    }
    return catalog;
}

// The plan is flat: its y is the world's z, and the height is fixed at 0.5 m. The heading is
// measured from the z axis towards x, hence atan2(x, y): a lane along +z gives 0, one along +x
// gives pi / 2.
std::vector<Formats::StationDesc> sampleStations() {
    const CityPlan& plan = CityPlan::chosen();
    std::vector<Formats::StationDesc> stations;
    for (const CityStation& station : plan.stations)
        stations.push_back({{station.stop.x, 0.5f, station.stop.y},
                            {0, std::atan2(station.along.x, station.along.y), 0}});
    checkGroundUnder(plan, stations);
    return stations;
}

void checkGroundUnder(const CityPlan& plan, const std::vector<Formats::StationDesc>& stations) {
    const auto check = [&plan](const Vector3& at, const std::string& what) {
        if (!plan.onStreet({at.x, at.z}) && !plan.onForecourt({at.x, at.z}))
            throw Base::Errors::Simple("Sample stations failed: no road under " + what + " at (" +
                                       std::to_string(at.x) + ", " + std::to_string(at.z) + ")");
    };
    // The garage entrance comes first, then the stations by index from 0, and the first failure
    // ends the check. An empty station list still has the entrance checked.
    check(CityPlan::garageEntrance, "the garage entrance");
    for (size_t i = 0; i < stations.size(); ++i)
        check(stations[i].position, "filling station " + std::to_string(i));
}

namespace {

// The marker's scene, under its type, for a context whose entities make markers.
void addMarkerRecord(Formats::StageFilesDesc& stage) {
    // Key 0 gets an empty payload and key 1 an empty string; the scene itself is under key 2, as
    // markerSceneType lists them.
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t light = stage.addValue([](aostream& out) { writeString(out, ""); });
    const int32_t scene =
        stage.addValue([](aostream& out) { Formats::writeSceneRecord(out, markerScene()); });
    stage.records.push_back({markerType, {}, {{0, nothing}, {1, light}, {2, scene}}});
}

}  // namespace

void addSampleInterface(Formats::EntityDataDesc& data) {
    data.types.push_back(interfaceType());
    data.types.push_back(markerSceneType());
    data.slots.push_back(interfaceContext);
    data.contexts.push_back({interfaceContext, interfaceContext});
    // The list creates the instance before it activates the context. The first name in "create" is
    // the type's name from interfaceType.
    data.commandLists.push_back(
        {"startupInterface",
         {{"create",
           {nameValue("GameInterface"), nameValue(interfaceInstance), intValue(1),
            nameValue(interfaceContext), nameValue(interfaceContext)}},
          {"activateCtx", {nameValue(interfaceContext)}}}});
}

void addSampleInterfaceRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    // The HUD in the global context makes goal markers of the same type.
    if (context == "ctxGlob") addMarkerRecord(stage);
    // The global context leaves here with the marker's record alone, and an unrelated context with
    // nothing added.
    if (context != interfaceContext) return;
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t skin = stage.addValue([](aostream& out) {
        const std::vector<uint8_t> bytes = Formats::skinBytes(sampleSkin().elements);
        writeBytes(out, bytes.data(), int32_t(bytes.size()), "the skin");
    });
    const int32_t cars =
        stage.addValue([](aostream& out) { Formats::writeCars(out, sampleCatalog()); });
    const int32_t petrol =
        stage.addValue([](aostream& out) { Formats::writePetrol(out, sampleStations()); });
    stage.records.push_back(
        {"GameInterface", {}, {{0, nothing}, {1, skin}, {2, cars}, {3, petrol}}});
    addMarkerRecord(stage);
}

// The column is built once and used twice, for choosing its techniques and as the geometry entry,
// so both see the same materials. The geometry goes in last, after the techniques and the image it
// needs.
void addSampleInterfacePack(Formats::PackWriter& pack, int32_t capsLevel) {
    const Formats::AgmMeshDesc column = columnMeshDesc();
    addInterfaceTechnique(pack, capsLevel);
    addGuiTechniques(pack, capsLevel);
    addMeshTechniques(pack, {column}, capsLevel);
    // Every mesh takes the cull techniques when it loads.
    addCullTechniques(pack);
    addGlassImage(pack);
    addSkinImages(pack);
    addPlainImage(pack, columnImage, 16, [](int32_t, int32_t) { return 0x40ff70; });
    addGameFonts(pack, capsLevel);
    // The prefix "im\" joined to the mesh's "targetColumn" spells columnImage, so renaming one
    // means renaming the other.
    pack.addEntry({intValue(resGeometry), Base::stringValue(columnMesh), Base::stringValue(""),
                   Base::stringValue("im\\"), Base::stringValue("")},
                  {Formats::agmBytes(column)});
}

}  // namespace Builder
