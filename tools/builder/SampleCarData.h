#pragma once

#include "builder/SampleCars.h"
#include "formats/AgmWriter.h"
#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "formats/StageFileWriter.h"

#include <string>
#include <vector>

namespace Builder {

// The context of each sample car, "car_<name>", in the slot "car".
std::vector<std::string> sampleCarContexts();
// The car of a context, null for other contexts.
const SampleCar* carOfContext(const std::string& context);

// The scene of a car standing on the ground at its origin: the body mesh "Chassis", the four
// suspension nodes at the wheel centres with "WheelBase" and the turning "Wheel", the driver
// figures "char1" to "char3" on the driver's seat, two "staticCamera"s (driver's eye, bonnet),
// and on the body an "aerial" that sways in the clip "idle" of the animation "cars\idle".
Formats::SceneNodeDesc carScene(const SampleCar& car);
// Where a passenger sits: on the seat beside the driver's, hips at the driver's, in the frame the
// car's scene has at run time, centred on the centre of mass (the car takes the scene's lift off
// again). Turned half round, as the pedestrian's figure faces along -z and the car along +z, and
// scaled, as the drivers are, to keep the head under the roof.
::Transform passengerSeat(const SampleCar& car);
// The body of a car in the taxis' paint; "cars\<name>\body".
Formats::AgmMeshDesc carBodyMesh(const SampleCar& car);

// The car and scene types, the camera "glob\Camera", the slot and contexts; "startup" creates
// each car as "car\<name>" in its context, which the game loads when it chooses the car.
void addSampleCars(Formats::EntityDataDesc& data);
// The values of a car context, or of the camera in the global context.
void addSampleCarRecords(Formats::StageFilesDesc& stage, const std::string& context);
// A car context's idle animation, meshes ("cars\<name>\" and "body", "wheel", "char1" to
// "char3") and their techniques.
void addSampleCarPack(Formats::PackWriter& pack, const std::string& context, int32_t capsLevel);
// The cars' images, for the global context's pack: the taxis' paint "im\taxiPaint", which every
// car wears (the catalogue does not say which cars are taxis), and the images of the glass, trim,
// lamps, wheels and drivers.
void addCarImages(Formats::PackWriter& pack);

}  // namespace Builder
