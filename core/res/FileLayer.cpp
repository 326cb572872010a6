/*
 * Opens, reads and closes the engine's file records, and keeps the state that lets a thread read a
 * pack as a sequence of files. openFile chooses the source, and AFILE::read later finds it again
 * from the record's fields: a memory copy, then a stream, then the thread's current pack. Bytes
 * drawn from a pack advance both the file and the pack, whose position feeds the progress values.
 * The rate and the list of live readers are shared by all threads under rateMutex, while
 * currentPack belongs to one thread.
 */
#include "core/res/FileLayer.h"

#include "core/base/Errors.h"
#include "core/res/AsyncFile.h"
#include "core/res/CompressFile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The pack this thread is reading: its own file, which owns the reader.
thread_local AFILE* currentPack = nullptr;

// Two separate atomics: another thread may see one updated before the other.
std::atomic<float> loadFractionValue{0.0f};
std::atomic<float> loadedBytesValue{0.0f};

// The rate and every pack reader that follows it, on whichever thread it reads.
std::mutex rateMutex;
float rateValue = 10.0f;
// Plain pointers that own nothing, so each reader has to leave the list before it is destroyed.
std::vector<AsyncFile*> liveReaders;

// Setting the rate and joining the list happen under one lock, so a change of rate cannot slip in
// between and miss this reader.
void registerReader(AsyncFile* reader) {
    std::lock_guard guard(rateMutex);
    reader->setRate(rateValue);
    liveReaders.push_back(reader);
}

void unregisterReader(AsyncFile* reader) {
    std::lock_guard guard(rateMutex);
    liveReaders.erase(std::remove(liveReaders.begin(), liveReaders.end(), reader), liveReaders.end());
}

// How much of an in-memory copy is read from a pack at once.
constexpr uint32_t memoryCopyStep = 1 << 20;

// The comparison comes first because a position past the size would otherwise wrap to a huge
// count.
uint32_t bytesLeft(const AFILE& file) {
    return file.position < file.size ? uint32_t(file.size - file.position) : 0;
}

// Reads from the pack's reader and keeps the pack's progress.
uint32_t readFromPack(AFILE& file, void* destination, uint32_t count) {
    AFILE& pack = *currentPack;
    uint32_t delivered = pack.packReader->read(destination, count);
    file.position += int32_t(delivered);
    // The pack's own record was already advanced above. With the pack at 100 and a file in it at
    // 0, reading 50 bytes leaves them at 150 and 50.
    if (&file != &pack) pack.position += int32_t(delivered);
    if (pack.size > 0) loadFractionValue.store(float(pack.position) / float(pack.size));
    loadedBytesValue.store(float(pack.position));
    return delivered;
}

// Starts the next file of the pack by reading its size through the pack's own record, so the bytes
// left are counted after those 4. Without modeInMemory nothing more is read here: the file's
// content has to be read to its end before the next file is opened, or that file's size would be
// taken from the middle of this one.
void takeFromPack(AFILE& file, uint32_t mode) {
    AFILE& pack = *currentPack;
    uint8_t countBytes[4];
    if (pack.read(countBytes, 4) != 4)
        throw Base::Errors::Simple("The pack ends inside the size of a file");
    uint32_t count = uint32_t(countBytes[0]) | uint32_t(countBytes[1]) << 8 |
                     uint32_t(countBytes[2]) << 16 | uint32_t(countBytes[3]) << 24;
    if (count > bytesLeft(pack))
        throw Base::Errors::Simple(Base::formatString(
            "A file of %u bytes does not fit in the %u bytes left in the pack", count, bytesLeft(pack)));
    file.size = int32_t(count);
    if (mode & modeInMemory) {
        // The size of a compressed pack is only what its header claims: the copy grows with the
        // bytes that actually arrive, doubling, and is never cleared before they are read in.
        std::unique_ptr<uint8_t[]> bytes;
        size_t capacity = 0;
        for (size_t had = 0; had < count;) {
            const uint32_t step = std::min<uint32_t>(count - uint32_t(had), memoryCopyStep);
            if (had + step > capacity) {
                // A file of 5 MiB passes through capacities of 1, 2, 4 and 5 MiB; the last is
                // capped at the file's size.
                capacity = std::min<size_t>(count, std::max(2 * capacity, had + step));
                auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
                if (had > 0) std::memcpy(grown.get(), bytes.get(), had);
                bytes = std::move(grown);
            }
            if (pack.read(bytes.get() + had, step) != step)
                throw Base::Errors::Simple(
                    Base::formatString("The pack ends inside a file of %u bytes", count));
            had += step;
        }
        file.data = std::shared_ptr<const uint8_t[]>(std::move(bytes));
        file.position = 0;
    }
}

bool openPack(AFILE& file, std::string_view path, uint32_t mode) {
    std::unique_ptr<AsyncFile> reader;
    if (mode & modeCompressed)
        reader = std::make_unique<CompressFile>();
    else
        reader = std::make_unique<AsyncFile>();
    if (!reader->open(std::string(path))) return false;
    // Positions in a pack are 32-bit: a larger size, which a compressed pack's header may claim,
    // would turn negative.
    if (reader->size() > uint64_t(INT32_MAX))
        throw Base::Errors::Simple(Base::formatString(
            "The pack holds %llu bytes, more than the 2 GB a pack may hold",
            static_cast<unsigned long long>(reader->size())));
    file.size = int32_t(reader->size());
    // Registered only after the checks that can fail, so that a throw leaves no pointer to a
    // destroyed reader in the list. The move below keeps the reader at the same address.
    registerReader(reader.get());
    file.packReader = std::move(reader);
    currentPack = &file;
    return true;
}

bool openStdio(AFILE& file, std::string_view path, uint32_t mode) {
    file.file = openHostFile(path, mode);
    if (!file.file) return false;
    std::fseek(file.file, 0, SEEK_END);
    // The length at the moment of opening; reads from the stream do not consult it.
    file.size = int32_t(std::ftell(file.file));
    std::fseek(file.file, 0, SEEK_SET);
    return true;
}

}  // namespace

AFILE::~AFILE() {
    close();
}

uint32_t AFILE::read(void* destination, uint32_t count) {
    // Tested first, so a memory copy never draws on the pack and stays readable after the pack is
    // closed.
    if (data) {
        count = std::min(count, bytesLeft(*this));
        std::memcpy(destination, data.get() + position, count);
        position += int32_t(count);
        return count;
    }
    if (file) {
        auto delivered = uint32_t(std::fread(destination, 1, count, file));
        position += int32_t(delivered);
        return delivered;
    }
    // A record with no source of its own is a window on the pack, limited to its own size so that
    // it cannot run into the next file.
    if (currentPack) return readFromPack(*this, destination, std::min(count, bytesLeft(*this)));
    return 0;
}

bool AFILE::close() {
    bool closed = true;
    // fclose also flushes, so a write that fails only at this point is still reported.
    if (file) closed = std::fclose(file) == 0;
    file = nullptr;
    data.reset();
    if (packReader) {
        // Unregistering comes before the reset, or setMbPerSec on another thread could call a
        // destroyed reader.
        unregisterReader(packReader.get());
        packReader.reset();
        // currentPack is per thread, so a pack is to be closed on the thread that opened it.
        if (currentPack == this) currentPack = nullptr;
    }
    return closed;
}

bool openFile(AFILE& file, std::string_view path, uint32_t mode) {
    file.position = 0;
    // Writes always go to disk.
    if (currentPack && !(mode & modeWrite)) {
        takeFromPack(file, mode);
        return true;
    }
    if ((mode & modeAsync) && (mode & modeRead) && !(mode & modeWrite))
        return openPack(file, path, mode);
    return openStdio(file, path, mode);
}

void setMbPerSec(float megabytesPerSecond) {
    std::lock_guard guard(rateMutex);
    rateValue = megabytesPerSecond;
    // Runs under the lock that unregisterReader takes, so no reader in the list can be destroyed
    // during the loop.
    for (AsyncFile* reader : liveReaders) reader->setRate(megabytesPerSecond);
}

float packRate() {
    std::lock_guard guard(rateMutex);
    return rateValue;
}

float loadFraction() {
    return loadFractionValue.load();
}

float loadedBytes() {
    return loadedBytesValue.load();
}
