#pragma once

#include "car/CarFuel.h"
#include "car/CarSharedState.h"
#include "core/base/Streams.h"
#include "core/base/Transform.h"

#include <string>
#include <vector>

// One car of the catalogue. The drive line burns its fuel and the car's damage lowers its
// condition while it is the bound car.
struct CarCatalogEntry : CarFuel, CarCatalogueValues {
    bool owned = false;
    float price = 0;         // roubles; also the base of repair costs
    float tankCapacity = 0;  // litres
    std::string contextName;   // the entity-data context that holds the car entity
    std::string instanceName;  // the car entity's instance name
    std::string thirdName;
    // What the car's damage wrote for it; empty when none.
    std::string damageText;
};

// The payload of "cars": a count, then per car its price, tank capacity, fuel consumption and
// damage threshold (floats) and its context, instance and third names. Each car starts unowned
// with 10 litres, intact and without damage text; the first is the catalogue's first car. A
// payload cut short or a count past the data throws Base::Errors::Simple naming the record.
std::vector<CarCatalogEntry> readCarCatalog(aistream& in);

// The payload of "petrol": a count, then per filling station its position and three angles
// (a, b, c) about x, y and z, turning a point about z, then x, then y. Checked as the cars are.
std::vector<Transform> readStations(aistream& in);

// A filling station's transform from its position and angles.
Transform stationTransform(const Vector3& position, float a, float b, float c);
