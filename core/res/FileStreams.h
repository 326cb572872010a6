#pragma once

#include "core/base/RCObject.h"
#include "core/base/Streams.h"
#include "core/res/FileLayer.h"

#include <cstdint>
#include <string>

class ResFile;

// Binary streams over the file layer: a file named by its data path, a file of the pack being
// read, or a cached memory copy. Seeking does nothing on either.
class aifstream : public aistream {
public:
    aifstream();
    ~aifstream() override;
    aifstream(const aifstream&) = delete;
    aifstream& operator=(const aifstream&) = delete;

    // Asks the resource manager for the file with the file layer's mode bits (modeRead for a plain
    // read); reports whether a file was obtained. A stream whose open failed reads nothing.
    bool open(const std::string& name, uint32_t mode = modeRead);
    // Reads a file already obtained.
    bool open(Base::RCRef<ResFile> file);

    int32_t read(void* buffer, int32_t count) override;
    int32_t tell() const override;
    int32_t size() const override;
    void seek(int32_t) override {}

private:
    Base::RCRef<ResFile> file_;
};

class aofstream : public aostream {
public:
    // Opens with the write bit added to mode.
    aofstream(const std::string& name, uint32_t mode);
    ~aofstream() override = default;
    aofstream(const aofstream&) = delete;
    aofstream& operator=(const aofstream&) = delete;

    bool isOpen() const { return file_.file != nullptr; }
    // Flushes and closes; false when the file was not open or the data did not all reach it.
    bool close();

    int32_t write(const void* buffer, int32_t count) override;
    int32_t tell() const override { return file_.position; }
    void seek(int32_t) override {}

private:
    AFILE file_;
};
