/*
 * Records a city's traffic network as bytes, one coded record per call. Each call appends to one
 * of three buffers, for the network, the controllers or the lights, and the buffers are joined at
 * the end. Calls that make axes also advance a shared counter and return the new ids, which other
 * calls take to refer to those axes. Within a buffer the call order is kept, and the ids depend on
 * it.
 */
#include "formats/TrafficNetworkWriter.h"

#include "core/base/StreamEncoders.h"
#include "formats/BytesOut.h"
#include "traffic/CityNetworkBuild.h"
#include "traffic/CityNetworkRecords.h"

#include <algorithm>

namespace Formats {

namespace {

using Traffic::NetworkRecord;

// Opens a record with its code and returns the stream, which goes on appending the fields to the
// same group.
BytesOut record(std::vector<uint8_t>& group, NetworkRecord code) {
    BytesOut out(group);
    writeInt32(out, int32_t(code));
    return out;
}

void writePoint(aostream& out, const Vector2& point) {
    writeFloat(out, point.x);
    writeFloat(out, point.y);
}

}  // namespace

// The counter is raised before use, so the first id is 1: after three axes, a count of 2 gives ids
// 4 and 5.
std::vector<int32_t> TrafficNetworkWriter::madeAxes(int32_t count) {
    // A count the reader refuses makes no axes.
    if (count < 2 || count > Traffic::maxAxesPerBuilder) return {};
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i) ids.push_back(++counter_);
    return ids;
}

// The record is written even when n is out of range; no ids are returned then, and the counter
// stays where it was.
std::vector<int32_t> TrafficNetworkWriter::multiAxis(const Vector2& a, const Vector2& b,
                                                     int32_t n) {
    BytesOut out = record(network_, NetworkRecord::MultiAxis);
    writePoint(out, a);
    writePoint(out, b);
    writeInt32(out, n);
    return madeAxes(n);
}

std::vector<int32_t> TrafficNetworkWriter::gridAxis(const Vector2& p00, const Vector2& p0n,
                                                    const Vector2& pm0, const Vector2& pmn,
                                                    int32_t cols, int32_t rows) {
    BytesOut out = record(network_, NetworkRecord::GridAxis);
    for (const Vector2& corner : {p00, p0n, pm0, pmn}) writePoint(out, corner);
    writeInt32(out, cols);
    writeInt32(out, rows);
    // The sides are checked before they are multiplied, since the product can hide a bad side: 1
    // by 2 gives 2, which madeAxes would not find too small. A refused grid passes 0 and so makes
    // no ids. The product itself still has to pass the limit in madeAxes.
    const bool refused = std::min(cols, rows) < 2 || std::max(cols, rows) > Traffic::maxAxesPerBuilder;
    return madeAxes(refused ? 0 : cols * rows);
}

std::vector<int32_t> TrafficNetworkWriter::chordAxis(const Vector2& centre, float angle,
                                                     float width, int32_t n) {
    BytesOut out = record(network_, NetworkRecord::ChordAxis);
    writePoint(out, centre);
    writeFloat(out, angle);
    writeFloat(out, width);
    writeInt32(out, n);
    return madeAxes(n);
}

std::vector<int32_t> TrafficNetworkWriter::chordAxis2D(const Vector2& centre, float a, float b) {
    BytesOut out = record(network_, NetworkRecord::ChordAxis2D);
    writePoint(out, centre);
    writeFloat(out, a);
    writeFloat(out, b);
    // The record carries no count, so the 16 axes of this kind are fixed here and must agree with
    // what the reader makes.
    return madeAxes(16);
}

int32_t TrafficNetworkWriter::splitAxis(int32_t idA, int32_t idB, float t) {
    BytesOut out = record(network_, NetworkRecord::SplitAxis);
    writeInt32(out, idA);
    writeInt32(out, idB);
    writeFloat(out, t);
    return ++counter_;
}

int32_t TrafficNetworkWriter::axis(const Vector2& position) {
    BytesOut out = record(network_, NetworkRecord::Axis);
    writePoint(out, position);
    return ++counter_;
}

// Refers to an existing axis and makes none, so the counter is left alone.
void TrafficNetworkWriter::lowered(int32_t axis) {
    BytesOut out = record(network_, NetworkRecord::Lowered);
    writeInt32(out, axis);
}

void TrafficNetworkWriter::connect(int32_t S, int32_t M, int32_t E) {
    BytesOut out = record(network_, NetworkRecord::Connect);
    for (int32_t id : {S, M, E}) writeInt32(out, id);
}

void TrafficNetworkWriter::path(const std::vector<int32_t>& axes) {
    BytesOut out = record(network_, NetworkRecord::Path);
    writeInt32(out, int32_t(axes.size()));
    for (int32_t id : axes) writeInt32(out, id);
}

void TrafficNetworkWriter::spawner(int32_t axis) {
    BytesOut out = record(network_, NetworkRecord::Spawner);
    writeInt32(out, axis);
}

void TrafficNetworkWriter::terminator(int32_t axis) {
    BytesOut out = record(network_, NetworkRecord::Terminator);
    writeInt32(out, axis);
}

void TrafficNetworkWriter::host(int32_t id, float phaseTime, float transitionTime) {
    BytesOut out = record(controllers_, NetworkRecord::Host);
    writeInt32(out, id);
    writeFloat(out, phaseTime);
    writeFloat(out, transitionTime);
}

// No controller id is written here or in signal. Only the position in the buffer ties them to a
// controller, so host has to be called first.
void TrafficNetworkWriter::stopLine(const std::string& name, int32_t phase) {
    BytesOut out = record(controllers_, NetworkRecord::StopLine);
    writeString(out, name);
    writeInt32(out, phase);
}

void TrafficNetworkWriter::signal(int32_t phase, int32_t axis) {
    BytesOut out = record(controllers_, NetworkRecord::Signal);
    writeInt32(out, phase);
    writeInt32(out, axis);
}

// A light carries the id of its host in the record, so it can be added before or after that
// controller.
void TrafficNetworkWriter::light(const Traffic::TrafficLightRecord& light) {
    BytesOut out = record(lights_, NetworkRecord::Light);
    writeWideString(out, light.name);
    writeFloat(out, light.x);
    writeFloat(out, light.y);
    writeInt32(out, light.phase);
    writeInt32(out, light.host);
    writeFloat(out, light.heading);
}

// End goes onto the joined copy and not into a member buffer, so more records can be added after a
// call and bytes() called again.
std::vector<uint8_t> TrafficNetworkWriter::bytes() const {
    std::vector<uint8_t> all = network_;
    all.insert(all.end(), controllers_.begin(), controllers_.end());
    all.insert(all.end(), lights_.begin(), lights_.end());
    BytesOut out(all);
    writeInt32(out, int32_t(NetworkRecord::End));
    return all;
}

}  // namespace Formats
