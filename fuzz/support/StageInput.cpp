/*
 * Packs two byte strings into one behind a little-endian 32-bit length and splits them again;
 * splitting copies nothing, so the spans are valid only as long as the caller's input.
 */
#include "fuzz/support/StageInput.h"

#include <algorithm>

StageInput splitStageInput(std::span<const uint8_t> input) {
    if (input.size() < 4) return {};
    uint32_t count = uint32_t(input[0]) | uint32_t(input[1]) << 8 | uint32_t(input[2]) << 16 |
                     uint32_t(input[3]) << 24;
    std::span<const uint8_t> rest = input.subspan(4);
    // With a count of 10 and 6 bytes left, entity takes all 6 and states is empty.
    size_t entityBytes = std::min<size_t>(count, rest.size());
    return {rest.first(entityBytes), rest.subspan(entityBytes)};
}

std::vector<uint8_t> joinStageInput(std::span<const uint8_t> entity,
                                    std::span<const uint8_t> states) {
    const auto count = uint32_t(entity.size());
    std::vector<uint8_t> input = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                                  uint8_t(count >> 24)};
    input.insert(input.end(), entity.begin(), entity.end());
    input.insert(input.end(), states.begin(), states.end());
    return input;
}
