#pragma once

#include "core/res/AsyncFile.h"
#include "core/res/HostFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

// The record every file of the engine is read through: a stdio stream, a memory copy, or a window
// on the pack that this thread is reading. While a thread reads a pack, every file it opens is the
// next file of that pack (a uint32 count and that many bytes); other threads still open from disk.
struct AFILE {
    AFILE() = default;
    ~AFILE();
    AFILE(const AFILE&) = delete;
    AFILE& operator=(const AFILE&) = delete;

    // Reads at most the bytes left and returns what was delivered.
    uint32_t read(void* destination, uint32_t count);
    // Closes the stream and drops the memory copy; the pack's own file also ends its pack.
    // False when the stream did not close cleanly.
    bool close();

    std::FILE* file = nullptr;
    // Shared by every opening of the same cached file, each with its own position.
    std::shared_ptr<const uint8_t[]> data;
    int32_t size = 0;
    int32_t position = 0;
    // Set on the file of a pack: the reader it owns.
    std::unique_ptr<AsyncFile> packReader;
};

// Opens by mode: the next file of this thread's pack when it reads one (into memory with
// modeInMemory); else a pack (modeAsync | modeRead, compressed with modeCompressed), which becomes
// this thread's pack; else a stdio file. False when nothing could be opened. A pack whose next
// file is cut short throws Base::Errors::Simple.
bool openFile(AFILE& file, std::string_view path, uint32_t mode);

// The rate of pack reading in MB/s, applied to every pack being read, on any thread.
void setMbPerSec(float megabytesPerSecond);
float packRate();

// The progress of the pack read last, for the debug overlay: read from any thread.
float loadFraction();
float loadedBytes();
