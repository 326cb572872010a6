/*
 * Builds the data of the garage context in three parts: entity types with start-up commands, scene
 * records, and a resource pack. The parts meet only through names, so the scenes, the type list
 * and the pack take theirs from the same small helpers. Scene nodes refer to geometry by the names
 * under which the pack stores the meshes. The showroom and each sample car are separate scenes
 * sharing one origin at floor level, which lets any car stand in the same room.
 */
#include "builder/SampleGarage.h"

#include "builder/CarBodyProfile.h"
#include "builder/SampleAnimations.h"
#include "builder/SampleCarData.h"
#include "builder/SampleCarParts.h"
#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/SampleTechniques.h"
#include "builder/ShapeBuilder.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "core/res/Resource.h"
#include "render/ILightSource.h"
#include "render/ITransform.h"

#include <cctype>

namespace Builder {

namespace {

using Base::intValue;
using Base::nameValue;
using Formats::SceneNodeDesc;

const char* const garageContext = "garage";
const char* const showroomType = "garageScene";
// Half the showroom's floor, m: the camera's intro starts 14 m from the car, inside the walls.
constexpr float roomHalf = 16;
constexpr float wallHeight = 8;
// Shared by the car scenes and the mesh list, so that each figure node has a mesh of its name in
// the pack.
constexpr int32_t figureCount = 3;

std::string meshName(const std::string& part) {
    return std::string(garageContext) + "\\" + part;
}

SceneNodeDesc meshNode(const std::string& geometry, const Vector3& position = {}) {
    return drawnNode("Mesh", "mesh", position, Formats::SceneMeshDesc{geometry, ""});
}

// The box's upper face is at height 0, the level on which the cars and figures stand.
Formats::AgmMeshDesc floorMesh() {
    ShapeBuilder shape;
    shape.addBox({-roomHalf, -0.2f, -roomHalf}, {roomHalf, 0, roomHalf});
    Formats::AgmMeshDesc mesh = shape.mesh("garageFloor", {1, 1, 1});
    mesh.queryTree = false;
    return mesh;
}

// Four walls facing in.
Formats::AgmMeshDesc wallsMesh() {
    // The walls' thickness lies outside the room, leaving 32 m clear between inner faces. The two
    // walls across z run on by t at both ends and so close the corners; the other two stop at r
    // and overlap nothing.
    ShapeBuilder shape;
    const float r = roomHalf, t = 0.3f;
    shape.addBox({-r - t, 0, -r - t}, {r + t, wallHeight, -r});
    shape.addBox({-r - t, 0, r}, {r + t, wallHeight, r + t});
    shape.addBox({-r - t, 0, -r}, {-r, wallHeight, r});
    shape.addBox({r, 0, -r}, {r + t, wallHeight, r});
    Formats::AgmMeshDesc mesh = shape.mesh("garageWall", {1, 1, 1});
    mesh.queryTree = false;
    return mesh;
}

// Figures count from 0 in the code and from 1 in names: figure 0 is "garage\char1".
std::string figureMeshName(int32_t figure) {
    return meshName("char" + std::to_string(figure + 1));
}

std::string carMeshName(const SampleCar& car, const char* part) {
    return meshName(car.name + "\\" + part);
}

// For example, a car named "sedan" gets "garageSedan". The cast keeps toupper defined for
// characters that are negative as a plain char.
std::string carSceneType(const SampleCar& car) {
    std::string name = car.name;
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    return "garage" + name;
}

// The car standing on the floor at the origin, its wheels straight, and the three figures by the
// driver's door, only one of which the garage shows.
SceneNodeDesc garageCarScene(const SampleCar& car) {
    // The car's offsets are measured from a point comHeight above the ground; adding it to the
    // body and the wheels alike moves the scene's origin down to the floor.
    const Vector3 lift{0, car.comHeight, 0};
    SceneNodeDesc root = drawnNode("Transform", carSceneType(car));
    SceneNodeDesc body = meshNode(carMeshName(car, "body"), car.bodyCentre + lift);
    // Renamed before push_back, which stores a copy: a later change to body would not reach the
    // scene.
    body.name = "Chassis";
    root.children.push_back(body);
    for (const Vector3& wheel : car.wheels) {
        SceneNodeDesc place = drawnNode("Transform", "Wheel", wheel + lift);
        place.children.push_back(meshNode(carMeshName(car, "wheel")));
        root.children.push_back(place);
    }
    const DriverSeat seat = driverSeat(BodyProfile(car));
    // 0.7 m out from the body's side and level with the driver's hip along the car: a body 1.8 m
    // wide gives x = 0.9 + 0.7 = 1.6. The height is 0, without the lift, because the figures stand
    // on the floor themselves.
    const Vector3 door{car.bodySize.x / 2 + 0.7f, 0, car.bodyCentre.z + seat.hip.z};
    for (int32_t figure = 0; figure < figureCount; ++figure) {
        SceneNodeDesc standing = drawnNode("Transform", "char" + std::to_string(figure + 1), door);
        // Facing out of the door, towards the camera that comes to show the character.
        standing.transform.matrix = Matrix3::rotationY(1.5707964f);
        // The matrix is written directly, so the flag marking the node as rotated has to be set
        // along with it.
        standing.transform.flags |= Transform::Rotated;
        standing.children.push_back(meshNode(figureMeshName(figure)));
        root.children.push_back(standing);
    }
    root.children.push_back(lightingInfo());
    return root;
}

SceneNodeDesc showroomScene() {
    SceneNodeDesc root = drawnNode("Transform", showroomType);
    root.children.push_back(meshNode(meshName("floor")));
    root.children.push_back(meshNode(meshName("walls")));
    root.children.push_back(
        drawnNode("Light", "ambient", {},
             Formats::SceneLightDesc{
                 Node::ILightSource::Ambient, {0, 0.9f, 0.9f, 1}, 0.4f * sunLight, {1, 0, 0}}));
    // The showroom's ceiling lamps, as one light from above and in front of the car.
    SceneNodeDesc lamps =
        drawnNode("Light", "env_light", {},
             Formats::SceneLightDesc{
                 Node::ILightSource::Directional, {0, 1, 0.97f, 0.9f}, 0.8f * sunLight, {1, 0, 0}});
    lamps.transform = looking({0, wallHeight, 0}, {0.3f, -1, -0.4f});
    root.children.push_back(lamps);
    root.children.push_back(lightingInfo());
    SceneNodeDesc camera =
        drawnNode("Camera", "camera", {0, 1.6f, 6}, Formats::SceneCameraDesc{0.9f, 0, 0.1f, 200});
    // The pack brings the camera's animation through addGarageCameraAnimation; animObject repeats
    // this node's own name.
    camera.animName = "garageCamera";
    camera.animObject = "camera";
    root.children.push_back(camera);
    return root;
}

// Replaces the contents of names with one name per returned mesh, in the same order. The pack
// pairs them by index, so each mesh added here needs its name added at the same place.
std::vector<Formats::AgmMeshDesc> garageMeshes(std::vector<std::string>& names) {
    std::vector<Formats::AgmMeshDesc> meshes = {floorMesh(), wallsMesh()};
    names = {meshName("floor"), meshName("walls")};
    for (int32_t figure = 0; figure < figureCount; ++figure) {
        meshes.push_back(standingFigureMesh(figure));
        names.push_back(figureMeshName(figure));
    }
    for (const SampleCar& car : sampleCars()) {
        meshes.push_back(carBodyMesh(car));
        names.push_back(carMeshName(car, "body"));
        meshes.push_back(carWheelMesh(car));
        names.push_back(carMeshName(car, "wheel"));
    }
    // Covers the figures and car parts, whose meshes are made elsewhere; the floor and walls have
    // the flag cleared already.
    for (Formats::AgmMeshDesc& mesh : meshes) mesh.queryTree = false;
    return meshes;
}

}  // namespace

std::vector<std::string> garageCarSceneTypes() {
    std::vector<std::string> types;
    for (const SampleCar& car : sampleCars()) types.push_back(carSceneType(car));
    return types;
}

void addSampleGarage(Formats::EntityDataDesc& data) {
    const auto end = int32_t(EntityDependency::endBit);
    // The pair {0, 1} puts property 0, "main", at index 1, and {-1, 0} leaves index 0 without a
    // property. The "Garage" record must supply values for these same indices.
    data.types.push_back({"Garage", "Garage", {"main"}, {end}, {{-1, 0}, {0, 1}}, {}});
    data.types.push_back(sceneType(showroomType));
    for (const std::string& type : garageCarSceneTypes()) data.types.push_back(sceneType(type));
    data.slots.push_back(garageContext);
    data.contexts.push_back({garageContext, garageContext});
    // The list creates both objects in the garage context before its last command activates that
    // context.
    data.commandLists.push_back(
        {"startupGarage",
         {{"create",
           {nameValue("Garage"), nameValue("garage\\Garage"), intValue(1), nameValue(garageContext),
            nameValue(garageContext)}},
          {"create",
           {nameValue("Transform"), nameValue("garage\\Camera"), intValue(1),
            nameValue(garageContext), nameValue(garageContext)}},
          {"activateCtx", {nameValue(garageContext)}}}});
}

void addSampleGarageRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context != garageContext) return;
    // One empty value serves both indices of the record, "main" included.
    const int32_t nothing = stage.addValue([](aostream&) {});
    stage.records.push_back({"Garage", {}, {{0, nothing}, {1, nothing}}});
    addSceneRecord(stage, showroomType, showroomScene());
    for (const SampleCar& car : sampleCars())
        addSceneRecord(stage, carSceneType(car), garageCarScene(car));
}

// The meshes are built first because the techniques are chosen from them as well as the geometry
// entries written. The two plain images are named "im\", the prefix given in the geometry entries,
// plus the name passed to shape.mesh.
void addSampleGaragePack(Formats::PackWriter& pack, int32_t capsLevel) {
    std::vector<std::string> names;
    const std::vector<Formats::AgmMeshDesc> meshes = garageMeshes(names);
    addMeshTechniques(pack, meshes, capsLevel);
    addCullTechniques(pack);
    addGarageCameraAnimation(pack);
    // Pale tiles with dark joints; walls of a warm grey in panels a metre wide.
    addPlainImage(pack, "im\\garageFloor", 64, [](int32_t x, int32_t y) {
        // Joints fall on columns and rows 0 and 32, so the 64-texel image holds four tiles of 31
        // texels a side. With no joint at the far edge, repeated copies keep joints one texel
        // wide.
        return x % 32 < 1 || y % 32 < 1 ? 0x3c4044u : 0x84888cu;
    });
    addPlainImage(pack, "im\\garageWall", 64,
                  [](int32_t x, int32_t) { return x < 1 ? 0x6a665eu : 0x9a948cu; });
    addCarImages(pack);
    for (size_t i = 0; i < meshes.size(); ++i)
        pack.addEntry({intValue(resGeometry), Base::stringValue(names[i]), Base::stringValue(""),
                       Base::stringValue("im\\"), Base::stringValue("")},
                      {Formats::agmBytes(meshes[i])});
}

}  // namespace Builder
