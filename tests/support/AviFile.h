/*
 * Picks header fields and stored frames out of an AVI held whole in memory, for a test to check.
 * The field readers find a chunk by searching for its four-letter id, then read at fixed offsets
 * into its data. Nothing is cached, so each call searches bytes again from the start.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The fields of an AVI file that say how its frames are laid out, and the frames themselves.
struct AviFile {
    std::vector<uint8_t> bytes;

    static uint32_t word32(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    }

    // Gives the offset of the chunk's data: the first match of the id plus 8 for the id and size
    // words, so an id at 100 gives 108.
    size_t chunk(const char* id) const {
        auto found = std::search(bytes.begin(), bytes.end(), id, id + 4);
        EXPECT_NE(found, bytes.end()) << id;
        return size_t(found - bytes.begin()) + 8;
    }
    uint32_t totalFrames() const { return word32(bytes, chunk("avih") + 16); }
    uint32_t scale() const { return word32(bytes, chunk("strh") + 20); }
    uint32_t rate() const { return word32(bytes, chunk("strh") + 24); }
    // Size, width, height, planes and bits, compression of the frame format.
    std::vector<int32_t> frameFormat() const {
        size_t at = chunk("strf");
        // Two 16-bit fields share this word, planes in the low half: 0x00180001 gives 1 plane and
        // 24 bits.
        uint32_t planesAndBits = word32(bytes, at + 12);
        return {int32_t(word32(bytes, at)), int32_t(word32(bytes, at + 4)),
                int32_t(word32(bytes, at + 8)), int32_t(planesAndBits & 0xffff),
                int32_t(planesAndBits >> 16), int32_t(word32(bytes, at + 16))};
    }
    std::string streamName() const {
        size_t at = chunk("strn");
        return std::string(reinterpret_cast<const char*>(bytes.data() + at));
    }
    bool hasIndex() const {
        const char* id = "idx1";
        return std::search(bytes.begin(), bytes.end(), id, id + 4) != bytes.end();
    }
    // The video frames in file order, each as stored (bottom row first).
    std::vector<std::vector<uint8_t>> frames() const {
        std::vector<std::vector<uint8_t>> found;
        // "movi" is a list type with no size word after it, so 4 of the 8 bytes chunk skips are
        // taken back to land on the first frame's header.
        size_t at = chunk("movi") - 4;
        while (at + 8 <= bytes.size()) {
            std::string id(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
            uint32_t size = word32(bytes, at + 4);
            if (id == "idx1" || at + 8 + size > bytes.size()) break;
            if (id == "00db" || id == "00dc")
                found.emplace_back(bytes.begin() + long(at) + 8,
                                   bytes.begin() + long(at) + 8 + size);
            // Chunks are padded to an even length that the size leaves out: a size of 5 advances 8
            // + 5 + 1 = 14 bytes.
            at += 8 + size + (size & 1);
        }
        return found;
    }
};
