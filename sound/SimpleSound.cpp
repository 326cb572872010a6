/*
 * Builds an OpenAL source around one fully decoded WAV file. The constructor runs open, which
 * makes the source and has loadWav attach a buffer; the file is decoded only when the cache has no
 * buffer for its path. The destructor detaches before it hands the buffer back.
 */
#include "sound/SimpleSound.h"

#include "sound/SoundFiles.h"
#include "sound/SoundLock.h"
#include "sound/WavBufferCache.h"
#include "sound/WavLoader.h"

namespace Sound {

namespace {

bool alSucceeded() {
    return alGetError() == AL_NO_ERROR;
}

}  // namespace

SimpleSound::SimpleSound(const std::string& path, WavBufferCache& cache) : cache_(cache) {
    valid_ = open(path);
}

SimpleSound::~SimpleSound() {
    std::lock_guard lock(soundLock);
    deleteOpenALSource();
    if (holdsBuffer_) cache_.release(buffer_);
}

bool SimpleSound::open(const std::string& path) {
    std::lock_guard lock(soundLock);
    if (!fileExists(path)) return false;
    // Clears an error left by earlier calls, so that the next check judges alGenSources alone.
    alGetError();
    alGenSources(1, &source_);
    if (!alSucceeded()) return false;
    alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
    if (!alSucceeded()) return false;
    if (!loadWav(path)) return false;
    stopped_ = true;
    return true;
}

bool SimpleSound::loadWav(const std::string& path) {
    const WavBuffer* cached = cache_.acquire(path);
    if (!cached) {
        // The qualifier picks the free function; the bare name would find this member.
        std::optional<WavSamples> wav = Sound::loadWav(path);
        if (!wav) return false;
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (!alSucceeded()) return false;
        alBufferData(buffer, wav->format, wav->data.get(), wav->size, wav->frequency);
        if (!alSucceeded()) {
            alDeleteBuffers(1, &buffer);
            alGetError();
            return false;
        }
        cached = &cache_.add({buffer, path, wav->frequency, wav->format, wav->length});
    }
    buffer_ = cached->buffer;
    // Set before attaching, so that the destructor releases the buffer even if the attach fails.
    holdsBuffer_ = true;
    // The cache remembers the length, so a second source on the same file knows it too.
    length_ = cached->length;
    alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer_));
    return alSucceeded();
}

void SimpleSound::update(float dt) {
    pollState(dt);
}

}  // namespace Sound
