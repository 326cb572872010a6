#pragma once

#include "render/ImageService.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// An image service whose files are byte vectors in memory, named with their extension
// ("im\road.atx"); textures and the clock as in the engine. For the data builder, tests and
// tools, on one thread.
class MemoryImageService : public ImageService {
public:
    bool open(const std::string& name, bool forWriting, bool tga) override;
    void close() override;
    int32_t read(void* buffer, int32_t bytes) override;
    void write(const void* buffer, int32_t bytes) override;
    int64_t bytesLeft() const override;

    std::map<std::string, std::vector<uint8_t>> files;

private:
    std::vector<uint8_t>* reading_ = nullptr;
    std::vector<uint8_t>* writing_ = nullptr;
    size_t position_ = 0;
};
