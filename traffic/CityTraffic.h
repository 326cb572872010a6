#pragma once

class aistream;

namespace Traffic {

class Structure;

// Builds the city's road network into an empty structure from the network data's records and
// finishes it: calibrated, terminal connections added, every reference bound. Throws
// Base::Errors::Simple "BuildCityTraffic failed: record #<n> (code <c>): <reason>", records
// counted from 1; a failure leaves a partly built structure.
void BuildCityTraffic(Structure& structure, aistream& records);

}  // namespace Traffic
