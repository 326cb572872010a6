/*
 * Stands in for the renderer's geometry service: the mesh reads its file from memory, creates its
 * buffers here and draws, while nothing reaches a graphics device. Most calls leave a line of text
 * in one shared list, so a test can check their order across textures, buffers and draws. The
 * buffers themselves are kept as plain bytes, which the mesh changes through the lock methods and
 * a test can inspect directly.
 */
#pragma once

#include "render/IGEO_SERVICE.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

// A geometry service over a file's bytes that records what the mesh asks of it. Its vertex
// buffers hold each vertex's position and then its stream data; handles are addresses of its own
// records, so that tests can follow them.
class RecordingGeoService : public IGEO_SERVICE {
public:
    explicit RecordingGeoService(std::vector<uint8_t> file) : file_(std::move(file)) {}

    int32_t read(void* buffer, int32_t bytes) override {
        // Cut to what is left, so a read past the end is short and moves the position only to the
        // end: with 10 bytes left, asking for 16 delivers 10, and the next read delivers 0.
        const int32_t delivered = std::min(bytes, bytesLeft());
        if (delivered > 0) std::memcpy(buffer, file_.data() + position_, size_t(delivered));
        position_ += size_t(delivered);
        return delivered;
    }
    int32_t bytesLeft() const override { return int32_t(file_.size() - position_); }

    GeoTextureHandle createTexture(const std::string& name, int32_t kind) override {
        textures.push_back(name);
        record("createTexture " + name + " " + std::to_string(kind));
        // The handle points into the deque, which keeps its elements in place as more are
        // appended; releaseTexture reads the name back through it.
        return &textures.back();
    }
    void releaseTexture(GeoTextureHandle texture) override {
        record("releaseTexture " + *static_cast<std::string*>(texture));
    }
    void setMaterial(int32_t index, const GeoMaterial&) override {
        record("setMaterial " + std::to_string(index));
    }
    int32_t createVertexBuffer(uint32_t format, const Vector3* positions, const uint8_t* data,
                               int32_t count) override {
        // The stride of the stream data alone, without the position, which arrives in an array of
        // its own.
        const size_t stride = size_t(GeoVertexLayout(format).stride);
        // Pushed together with the buffer below, so that one stream number finds both the bytes
        // and their format.
        formats.push_back(format);
        std::vector<uint8_t>& buffer = vertexBuffers.emplace_back();
        // Interleaves the two inputs: with a stride of 20, vertex 1 takes bytes 20 to 39 of data
        // and fills bytes 32 to 63 of the buffer, its position first.
        for (int32_t v = 0; v < count; ++v) {
            const auto* position = reinterpret_cast<const uint8_t*>(&positions[v]);
            buffer.insert(buffer.end(), position, position + 12);
            buffer.insert(buffer.end(), data + size_t(v) * stride, data + size_t(v + 1) * stride);
        }
        record("createVertexBuffer " + std::to_string(format) + " " + std::to_string(count));
        return int32_t(vertexBuffers.size()) - 1;
    }
    // Only noted: the bytes stay readable for the test, and the numbers of the other streams do
    // not shift.
    void releaseVertexBuffer(int32_t stream) override {
        record("releaseVertexBuffer " + std::to_string(stream));
    }
    uint8_t* lockVertexBuffer(int32_t stream) override {
        record("lockVertexBuffer " + std::to_string(stream));
        return vertexBuffers[size_t(stream)].data();
    }
    // In the stream's own layout after the position.
    VertexRange lockVertexRange(int32_t stream, int32_t firstVertex, int32_t count) override {
        record("lockVertexRange " + std::to_string(stream) + " " + std::to_string(firstVertex) +
               " " + std::to_string(count));
        const GeoVertexLayout layout(formats[size_t(stream)]);
        // The layout's offsets count from the end of the position, hence the 12 added to each. A
        // stride of 20 becomes 32, so a range from vertex 3 begins at byte 96; a layout without a
        // normal keeps -1 rather than turning into 11.
        VertexRange range;
        range.stride = 12 + layout.stride;
        range.normal = layout.normal >= 0 ? 12 + layout.normal : -1;
        range.first = vertexBuffers[size_t(stream)].data() + size_t(firstVertex) * size_t(range.stride);
        return range;
    }
    void unlockVertexBuffer(int32_t stream) override {
        record("unlockVertexBuffer " + std::to_string(stream));
    }
    GeoIndexBuffer createIndexBuffer(int32_t count) override {
        record("createIndexBuffer " + std::to_string(count));
        // Filled with 0xbeef, so that an index the mesh never writes stands out from a real 0.
        return &indexBuffers.emplace_back(size_t(count), uint16_t(0xbeef));
    }
    uint16_t* lockIndexBuffer(GeoIndexBuffer buffer) override {
        return static_cast<std::vector<uint16_t>*>(buffer)->data();
    }
    void unlockIndexBuffer(GeoIndexBuffer) override {}
    void releaseIndexBuffer(GeoIndexBuffer) override { record("releaseIndexBuffer"); }
    void setIndexBuffer(GeoIndexBuffer buffer) override {
        record(buffer ? "setIndexBuffer" : "setIndexBuffer none");
    }
    void setVertexBuffer(int32_t stream) override {
        record("setVertexBuffer " + std::to_string(stream));
    }
    void draw(const GeoPart& part, int32_t baseVertex, int32_t vertexCount, int32_t firstTriangle,
              int32_t triangleCount) override {
        record("draw " + std::to_string(part.flags) + " " + std::to_string(baseVertex) + " " +
               std::to_string(vertexCount) + " " + std::to_string(firstTriangle) + " " +
               std::to_string(triangleCount));
    }

    // The recorded calls that begin with prefix.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> kept;
        // Matches the start of the line only, so "setIndexBuffer" also finds "setIndexBuffer
        // none".
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(kept),
                     [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
        return kept;
    }

    std::vector<std::string> calls;
    // Deques here and for the buffers, since a vector would move its elements as it grows and
    // leave the handles dangling.
    std::deque<std::string> textures;
    std::deque<std::vector<uint8_t>> vertexBuffers;
    std::vector<uint32_t> formats;  // of each vertex buffer
    std::deque<std::vector<uint16_t>> indexBuffers;

private:
    void record(std::string call) { calls.push_back(std::move(call)); }

    std::vector<uint8_t> file_;
    size_t position_ = 0;
};
