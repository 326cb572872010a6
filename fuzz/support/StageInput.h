#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One input of the stage-files harness carries both files of a context: a uint32 byte count, that
// many bytes of "_entity.bin", then "_states.bin". A count past the end takes what there is.
struct StageInput {
    std::span<const uint8_t> entity;
    std::span<const uint8_t> states;
};

StageInput splitStageInput(std::span<const uint8_t> input);
std::vector<uint8_t> joinStageInput(std::span<const uint8_t> entity,
                                    std::span<const uint8_t> states);
