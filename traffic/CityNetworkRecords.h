#pragma once

#include <cstdint>

namespace Traffic {

// The records of the city network data, each a 32-bit code and then its fields (little-endian
// 32-bit integers and floats; points as x, y; names as wide strings). They come in three groups,
// in this order: the network (axes, connections, spawners, terminators), the light controllers
// (each Host followed by its StopLines and Signals), the light table; End closes the data.
enum class NetworkRecord : int32_t {
    End = 0,
    MultiAxis = 1,    // a, b, n
    GridAxis = 2,     // p00, p0n, pm0, pmn, cols, rows
    ChordAxis = 3,    // centre, angle, width, n
    ChordAxis2D = 4,  // centre, a, b
    SplitAxis = 5,    // idA, idB, t
    Axis = 6,         // position
    Lowered = 7,      // axis id
    Connect = 8,      // S, M, E
    Path = 9,         // count, then that many axis ids
    Spawner = 10,     // axis id
    Terminator = 11,  // axis id
    Host = 12,        // controller id, phaseTime, transitionTime
    StopLine = 13,    // line name (one length byte), phase
    Signal = 14,      // phase, axis id
    Light = 15,       // wide name, x, y, phase, controller id, heading
};

}  // namespace Traffic
