// A node file read over a small network of axes 1 to 4, its graph moved after it, and written
// back.
#include "core/base/Errors.h"
#include "traffic/RoadGraph.h"
#include "traffic/Structure.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Traffic::Structure structure;
    for (int32_t id = 1; id <= 4; ++id) structure.axes[id].x = float(id) * 10;
    structure.AddConnection(1, 2, 3);
    structure.AddConnection(2, 3, 4);
    structure.SetupAxisReferences();
    structure.BindReferences();
    Traffic::RoadGraph graph;
    graph.Build(structure);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        structure.SynchronizeFrom(in);
    } catch (const Base::Errors::Unknown&) {
    }
    graph.SyncPositions();
    std::ostringstream out;
    structure.SynchronizeTo(out);
    return 0;
}
