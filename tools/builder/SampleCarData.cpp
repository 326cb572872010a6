/*
 * Turns the cars of the sample catalogue into game data in three parts that must agree on names:
 * entity types with their create commands, stage records with their values, and pack entries with
 * the meshes and the aerial's animation. The small naming helpers give the strings on which a
 * scene node, its record and its pack entry meet. Records and packs are made one context at a
 * time; carOfContext finds the car, and only ctxGlob gets records without one, those of the
 * camera. Two frames are in use: a car's own data is centred on its centre of mass, while carScene
 * lifts it so that the ground is at zero.
 */
#include "builder/SampleCarData.h"

#include "builder/CarBodyProfile.h"
#include "builder/CityPlan.h"
#include "builder/SampleAnimations.h"
#include "builder/SampleCarBody.h"
#include "builder/SampleCarParts.h"
#include "builder/SampleCity.h"
#include "builder/SampleFigure.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "core/res/Resource.h"
#include "formats/AnimationWriter.h"
#include "formats/ParamTreeWriter.h"
#include "render/ITransform.h"

#include <cmath>

namespace Builder {

namespace {

using Base::intValue;
using Base::nameValue;
using Formats::SceneNodeDesc;

// In the order of SampleCar::wheels, front before rear and -x before +x, as carScene pairs the two
// by index.
const char* const suspensionNames[4] = {"SuspFL", "SuspFR", "SuspRL", "SuspRR"};
const char* const driverNames[3] = {"char1", "char2", "char3"};

std::string contextOf(const SampleCar& car) {
    return "car_" + car.name;
}
std::string instanceOf(const SampleCar& car) {
    return "car\\" + car.name;
}
std::string sceneTypeOf(const SampleCar& car) {
    return contextOf(car) + "\\scene";
}
std::string carTypeOf(const SampleCar& car) {
    return contextOf(car) + "\\car";
}
std::string meshName(const SampleCar& car, const char* part) {
    return "cars\\" + car.name + "\\" + part;
}

SceneNodeDesc meshNode(const std::string& geometry) {
    return drawnNode("Mesh", "mesh", {}, Formats::SceneMeshDesc{geometry, ""});
}

Transform pointAt(const Vector3& position) {
    Transform t;
    t.translation = position;
    t.flags = Transform::Translated;
    return t;
}

// The values go out without names, so their order is the format. The sixteen engine loops, idle0
// to idle7 and then drive0 to drive7, and the last two names are those of the files
// writeSampleCarSounds makes, less the ".wav".
void writeCarResources(aostream& out, const SampleCar& car) {
    writeString(out, sceneTypeOf(car));
    writeFloat(out, car.comHeight);
    writeFloat(out, car.frontWeight);
    // The rear axle's share, so the two add up to 1: 0.6 and 0.4 for the hatch.
    writeFloat(out, 1 - car.frontWeight);
    for (const char* group : {"idle", "drive"})
        for (int32_t i = 0; i < 8; ++i) writeString(out, group + std::to_string(i));
    writeString(out, "skid");
    writeString(out, "hit");
}

// Where a passenger gets in, on the ground beside the right front door, then its seat.
void writePassengerPoints(aostream& out, const SampleCar& car) {
    // The ground lies comHeight below the centre of mass. For the hatch the point is x = 0.85 +
    // 0.6 = 1.45, y = -0.52 and z = 1.0 * 0.3 = 0.3; wheels[0] is the left wheel, but both front
    // wheels share its z.
    out << pointAt({car.bodySize.x / 2 + 0.6f, -car.comHeight, car.wheels[0].z * 0.3f})
        << passengerSeat(car);
    writeInt32(out, 0);
    writeString(out, "sitIn");
    writeString(out, "pay");
    writeString(out, "getOut");
}

// The names res, loc, char and phys stand in the order in which addSampleCarRecords numbers the
// values 1 to 4; a new one must go into both places alike.
Formats::EntityTypeDesc carType(const SampleCar& car) {
    const auto end = int32_t(EntityDependency::endBit);
    return {"Car", carTypeOf(car), {"res", "loc", "char", "phys"}, {end, end, end, end},
            {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}}, {}};
}

// As in carType, light and scene are the values 1 and 2 of the record.
Formats::EntityTypeDesc sceneType(const SampleCar& car) {
    const auto end = int32_t(EntityDependency::endBit);
    return {"Transform", sceneTypeOf(car), {"light", "scene"}, {end, end},
            {{-1, 0}, {0, 1}, {1, 2}}, {}};
}

const char* const cameraType = "world\\CarCamera";
const char* const idleAnimation = "cars\\idle";

// Where the aerial stands on the body, from the body's centre.
Vector3 aerialPlace(const SampleCar& car) {
    // On the top face, to the right and towards the rear: (0.51, 0.65, -1.185) for the hatch.
    return {car.bodySize.x * 0.3f, car.bodySize.y / 2, -car.bodySize.z * 0.3f};
}

// The aerial sways back and forth once over the clip "idle" of 1.5 s.
std::vector<IJoint> idleObjects(const SampleCar& car) {
    const Vector3 at = aerialPlace(car);
    IJoint aerial;
    // The aerial's node in carScene asks for its object by this name.
    aerial.name = "aerial";
    aerial.curves = {{"translateX", {{at.x, 0}}}, {"translateY", {{at.y, 0}}},
                     {"translateZ", {{at.z, 0}}}, {"rotateX", {}}};
    // Thirteen keys, 0.125 s apart, as both ends are included. The sway peaks at 0.2 for k = 3
    // (0.375 s) and is back at zero at k = 12, so the clip can repeat without a jump.
    constexpr int32_t samples = 12;
    for (int32_t k = 0; k <= samples; ++k) {
        const float u = float(k) / samples;
        // A key is the value first, then its time. The curve rotateX must stay the last in the
        // list, as back() picks it.
        aerial.curves.back().keys.push_back({0.2f * std::sin(2 * float(M_PI) * u), 1.5f * u});
    }
    return {aerial};
}

Clips idleClips() {
    IAnim::Clip idle;
    // The same length as the last key's time in idleObjects; change both together.
    idle.end = 1.5f;
    return {{"idle", idle}};
}

}  // namespace

::Transform passengerSeat(const SampleCar& car) {
    const BodyProfile body(car);
    const Vector3 driver = driverSeat(body).hip;
    const float scale = seatedScale(body, driver.y, figureHeadTop());
    // The driver's hip is given from the body's centre; adding bodyCentre brings it into the frame
    // of the centre of mass. Changing the sign of x moves it to the other seat.
    const Vector3 hip = car.bodyCentre + Vector3{-driver.x, driver.y, driver.z};
    // The figure's origin lies seatedHipHeight below its hips, a length that shrinks with the
    // figure, so it is scaled before it is taken off.
    Transform seat = pointAt({hip.x, hip.y - seatedHipHeight * scale, hip.z});
    // Negating both x and z is a half turn about y, not a mirroring, so the figure's faces stay
    // the right way out.
    seat.matrix.setRow(0, {-scale, 0, 0});
    seat.matrix.setRow(1, {0, scale, 0});
    seat.matrix.setRow(2, {0, 0, -scale});
    // Added to the Translated flag that pointAt has set, which must be kept.
    seat.flags |= Transform::Rotated | Transform::Scaled;
    return seat;
}

std::vector<std::string> sampleCarContexts() {
    std::vector<std::string> contexts;
    for (const SampleCar& car : sampleCars()) contexts.push_back(contextOf(car));
    return contexts;
}

// The pointer leads into the static list of sampleCars, so it stays valid and must not be deleted.
const SampleCar* carOfContext(const std::string& context) {
    for (const SampleCar& car : sampleCars())
        if (contextOf(car) == context) return &car;
    return nullptr;
}

SceneNodeDesc carScene(const SampleCar& car) {
    // The car's coordinates lifted so that the ground is at the origin.
    const Vector3 lift{0, car.comHeight, 0};
    SceneNodeDesc root = drawnNode("Transform", contextOf(car), {});
    SceneNodeDesc chassis = drawnNode("Mesh", "Chassis", car.bodyCentre + lift,
                                 Formats::SceneMeshDesc{meshName(car, "body"), ""});
    // A child of the chassis, so its place counts from the body's centre, without bodyCentre or
    // the lift.
    SceneNodeDesc aerial = drawnNode("Transform", "aerial", aerialPlace(car));
    aerial.animName = idleAnimation;
    aerial.animObject = "aerial";
    chassis.children.push_back(aerial);
    root.children.push_back(chassis);
    // Only the suspension node carries a place; base and wheel sit at its origin, so each can move
    // by itself about the hub. The lift cancels the comHeight in the hub's height, which leaves
    // the wheel's radius: 0.3015 m for the hatch, so the tyre just touches the ground.
    for (size_t i = 0; i < 4; ++i) {
        SceneNodeDesc wheel = drawnNode("Transform", "Wheel", {});
        wheel.children.push_back(meshNode(meshName(car, "wheel")));
        SceneNodeDesc base = drawnNode("Transform", "WheelBase", {});
        base.children.push_back(wheel);
        SceneNodeDesc suspension = drawnNode("Transform", suspensionNames[i], car.wheels[i] + lift);
        suspension.children.push_back(base);
        root.children.push_back(suspension);
    }
    // The driver sits on the left; the first camera looks through the figure's eyes.
    const DriverSeat seat = driverSeat(BodyProfile(car));
    // The three figures share one place, as driverMesh puts the hip at its origin.
    for (const char* name : driverNames) {
        SceneNodeDesc figure = drawnNode("Transform", name, car.bodyCentre + lift + seat.hip);
        figure.children.push_back(meshNode(meshName(car, name)));
        root.children.push_back(figure);
    }
    const Formats::SceneCameraDesc lens{1.2f, 0, 0.1f, 1000.0f};
    root.children.push_back(
        drawnNode("Camera", "staticCamera", car.bodyCentre + lift + seat.eye, lens));
    // The lifted body centre plus half the height is the top of the body's box, 0.15 + 1.30 = 1.45
    // m for the hatch; the camera stands 5 cm above that, over the front axle.
    root.children.push_back(drawnNode(
        "Camera", "staticCamera",
        {0, car.bodyCentre.y + lift.y + car.bodySize.y / 2 + 0.05f, car.wheels[0].z}, lens));
    root.children.push_back(lightingInfo());
    return root;
}

Formats::AgmMeshDesc carBodyMesh(const SampleCar& car) {
    return carBodyWithZones(car, "taxiPaint");
}

// The list "startup" must be in the data already: it is looked up, not made, and without it
// neither the camera nor the cars get a create command.
void addSampleCars(Formats::EntityDataDesc& data) {
    data.slots.push_back("car");
    for (const SampleCar& car : sampleCars()) {
        data.types.push_back(sceneType(car));
        data.types.push_back(carType(car));
        data.contexts.push_back({contextOf(car), "car"});
    }
    data.types.push_back({"CarCamera",
                          cameraType,
                          {"params"},
                          {int32_t(EntityDependency::endBit)},
                          {{-1, 0}, {0, 1}},
                          {}});
    for (Formats::CommandListDesc& list : data.commandLists)
        if (list.name == "startup") {
            list.commands.push_back(
                {"create",
                 {nameValue(cameraType), nameValue("glob\\Camera"), intValue(1),
                  nameValue("global"), nameValue("ctxGlob")}});
            // Each car exists once the game chooses it and its context loads.
            for (const SampleCar& car : sampleCars())
                list.commands.push_back(
                    {"create",
                     {nameValue(carTypeOf(car).c_str()), nameValue(instanceOf(car).c_str()),
                      intValue(1), nameValue("car"), nameValue(contextOf(car).c_str())}});
        }
}

void addSampleCarRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    // Values are stored once in the stage and records refer to them by the number addValue
    // returns; this empty one fills place 0 of the records below.
    const int32_t nothing = stage.addValue([](aostream&) {});
    if (context == "ctxGlob") {
        // Six parameters (the second the field of view), then where the camera starts.
        const int32_t params = stage.addValue([](aostream& out) {
            for (float value : {0.0f, 1.1f, 0.0f, 0.0f, 0.0f, 0.0f}) writeFloat(out, value);
            for (float value : {0.0f, 20.0f, -30.0f}) writeFloat(out, value);
        });
        stage.records.push_back({cameraType, {}, {{0, nothing}, {1, params}}});
        return;
    }
    const SampleCar* car = carOfContext(context);
    // Contexts that belong to no car get no records.
    if (!car) return;
    const int32_t light = stage.addValue([](aostream& out) { writeString(out, ""); });
    const int32_t scene = stage.addValue(
        [&](aostream& out) { Formats::writeSceneRecord(out, carScene(*car)); });
    stage.records.push_back({sceneTypeOf(*car), {}, {{0, nothing}, {1, light}, {2, scene}}});
    const int32_t res = stage.addValue([&](aostream& out) { writeCarResources(out, *car); });
    // Each car starts where the level starts, dropping onto its wheels.
    const int32_t loc =
        stage.addValue([](aostream& out) { out << startPlace(CityPlan::chosen()); });
    // Goes into place 3, which carType calls "char".
    const int32_t passengers =
        stage.addValue([&](aostream& out) { writePassengerPoints(out, *car); });
    const int32_t phys = stage.addValue([&](aostream& out) { writeParamTree(out, car->phys); });
    stage.records.push_back(
        {carTypeOf(*car), {}, {{0, nothing}, {1, res}, {2, loc}, {3, passengers}, {4, phys}}});
}

void addCarImages(Formats::PackWriter& pack) {
    addPlainImage(pack, "im\\taxiPaint", 16, [](int32_t, int32_t) { return 0xe6b820; });
    addCarBodyImages(pack);
    addCarPartImages(pack);
}

void addSampleCarPack(Formats::PackWriter& pack, const std::string& context, int32_t capsLevel) {
    const SampleCar* car = carOfContext(context);
    // Other contexts add nothing to the pack.
    if (!car) return;
    // The body, the wheel, then the drivers.
    const char* const parts[5] = {"body", "wheel", driverNames[0], driverNames[1], driverNames[2]};
    // In the order of parts, since the last loop names each mesh by its index: two here, then the
    // three drivers.
    std::vector<Formats::AgmMeshDesc> meshes = {carBodyMesh(*car), carWheelMesh(*car)};
    for (int32_t driver = 0; driver < 3; ++driver) meshes.push_back(driverMesh(*car, driver));
    // The car's nodes are neither picked nor queried: its meshes need no query tree.
    for (Formats::AgmMeshDesc& mesh : meshes) mesh.queryTree = false;
    addMeshTechniques(pack, meshes, capsLevel);
    pack.addEntry({intValue(resAnimation), Base::stringValue(idleAnimation)},
                  {Formats::encodeAnimationObjects(idleObjects(*car)),
                   Formats::encodeAnimationClips(idleClips())});
    // The names are built by meshName as in carScene, so the nodes there find these entries.
    for (size_t i = 0; i < meshes.size(); ++i)
        pack.addEntry({intValue(resGeometry), Base::stringValue(meshName(*car, parts[i])),
                       Base::stringValue(""), Base::stringValue("im\\"), Base::stringValue("")},
                      {Formats::agmBytes(meshes[i])});
}

}  // namespace Builder
