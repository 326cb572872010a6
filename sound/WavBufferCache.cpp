/*
 * Shares OpenAL buffers between sources by counting the users of each file path. A source first
 * tries acquire and, on null, enters its own buffer through add; each of these users is given back
 * by one release.
 */
#include "sound/WavBufferCache.h"

#include "sound/SoundLock.h"

#include <algorithm>

namespace Sound {

namespace {

void deleteBuffer(const WavBuffer& entry) {
    alDeleteBuffers(1, &entry.buffer);
    alGetError();
}

}  // namespace

WavBufferCache::~WavBufferCache() {
    std::lock_guard lock(soundLock);
    for (const auto& [path, entry] : buffers_) deleteBuffer(entry);
}

const WavBuffer* WavBufferCache::acquire(const std::string& path) {
    std::lock_guard lock(soundLock);
    auto found = buffers_.find(path);
    if (found == buffers_.end()) return nullptr;
    ++found->second.users;
    return &found->second;
}

const WavBuffer& WavBufferCache::add(WavBuffer entry) {
    std::lock_guard lock(soundLock);
    entry.users = 1;
    // Copied before the entry is moved, so that key and entry both hold the path. emplace would
    // keep an existing entry, so the path must not be cached yet.
    std::string path = entry.path;
    return buffers_.emplace(std::move(path), std::move(entry)).first->second;
}

void WavBufferCache::release(ALuint buffer) {
    std::lock_guard lock(soundLock);
    auto found = std::find_if(buffers_.begin(), buffers_.end(),
                              [buffer](const auto& item) { return item.second.buffer == buffer; });
    // With two users, the first release leaves 1 and returns; the second reaches 0 and deletes. An
    // unknown buffer is ignored.
    if (found == buffers_.end() || --found->second.users > 0) return;
    deleteBuffer(found->second);
    buffers_.erase(found);
}

bool WavBufferCache::contains(const std::string& path) const {
    std::lock_guard lock(soundLock);
    return buffers_.contains(path);
}

}  // namespace Sound
