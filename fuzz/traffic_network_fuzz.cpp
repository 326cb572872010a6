// The city network data as the traffic bubble reads it from its "res": the network built and
// finished, its road graph and the ways through its junctions, its node file written and the
// nearest road point asked for.
#include "core/base/Errors.h"
#include "core/base/Streams.h"
#include "traffic/CityTraffic.h"
#include "traffic/JunctionGates.h"
#include "traffic/RoadGraph.h"
#include "traffic/Structure.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    aimstream in(data, int32_t(size));
    Traffic::Structure structure;
    Traffic::RoadGraph graph;
    try {
        Traffic::BuildCityTraffic(structure, in);
        graph.Build(structure);
        Traffic::JunctionGates gates;
        gates.Build(graph);
        std::ostringstream nodes;
        structure.SynchronizeTo(nodes);
        structure.ProjectOnNearestChord({0, 0, 0});
    } catch (const Base::Errors::Unknown&) {
    }
    return 0;
}
