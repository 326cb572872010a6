#pragma once

#include "builder/SampleCars.h"
#include "car/CarModel.h"
#include "core/base/ParamTree.h"
#include "core/base/RCObject.h"
#include "formats/ParamTreeWriter.h"

// A parameter tree as an entity reads it from a property, through the writer's bytes.
Base::RCRef<ParamTree> readParamTree(const ParamTreeEntry& root);

// The model a sample car's entity builds, not yet in a world: the sample's "phys" parameters,
// and the axle geometry the entity measures on its scene, here from the sample's wheel centres.
Base::RCRef<CarModel> sampleCarModel(const Builder::SampleCar& car);
