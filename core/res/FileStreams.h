#pragma once

#include "core/base/Streams.h"
#include "core/res/HostFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Binary streams over a file named by its data path. Seeking does nothing on either.
class aifstream : public aistream {
public:
    aifstream() = default;
    ~aifstream() override;
    aifstream(const aifstream&) = delete;
    aifstream& operator=(const aifstream&) = delete;

    // Opens with the file layer's mode bits (modeRead for a plain read); reports whether a file was
    // obtained. A stream whose open failed reads nothing.
    bool open(const std::string& name, uint32_t mode = modeRead);

    int32_t read(void* buffer, int32_t count) override;
    int32_t tell() const override { return position_; }
    int32_t size() const override { return size_; }
    void seek(int32_t) override {}

private:
    void close();

    std::FILE* file_ = nullptr;
    int32_t size_ = 0;
    int32_t position_ = 0;
};

class aofstream : public aostream {
public:
    // Opens with the write bit added to mode.
    aofstream(const std::string& name, uint32_t mode);
    ~aofstream() override;
    aofstream(const aofstream&) = delete;
    aofstream& operator=(const aofstream&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Flushes and closes; false when the file was not open or the data did not all reach it.
    bool close();

    int32_t write(const void* buffer, int32_t count) override;
    int32_t tell() const override { return position_; }
    void seek(int32_t) override {}

private:
    std::FILE* file_ = nullptr;
    int32_t position_ = 0;
};
