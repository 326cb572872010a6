/*
 * Plays a movie's audio by moving blocks from its reader into four OpenAL buffers. Opening queues
 * the first blocks; afterwards updateStream is given a callback that reads one block and queues it
 * in the buffer it receives. The methods that use the reader check for null, because it can be
 * detached while the sound lives on. soundLock is taken again in nested calls, so it must be
 * recursive.
 */
#include "sound/WMVSound.h"

#include "platform/WMVReader.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"

namespace Sound {

namespace {

bool alSucceeded() {
    return alGetError() == AL_NO_ERROR;
}

}  // namespace

WMVSound::WMVSound(WMVReader* reader) : reader_(reader) {
    std::lock_guard lock(soundLock);
    valid_ = open("");
}

WMVSound::~WMVSound() {
    std::lock_guard lock(soundLock);
    stop();
    // The source goes first: OpenAL refuses to delete buffers still queued on it.
    if (source_ != 0 && alIsSource(source_)) alDeleteSources(1, &source_);
    source_ = 0;
    for (ALuint buffer : buffers_) {
        if (buffer != 0 && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    }
    alGetError();
}

bool WMVSound::open(const std::string&) {
    std::lock_guard lock(soundLock);
    if (SoundSystem* system = SoundSystem::instance()) system->reclaimSources();
    alGetError();
    alGenSources(1, &source_);
    if (!alSucceeded()) return false;
    loop_ = false;
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    alGenBuffers(ALsizei(bufferCount), buffers_.data());
    if (!alSucceeded()) return false;
    for (ALuint buffer : buffers_) {
        if (std::optional<Block> block = readAudio()) {
            if (!queue(buffer, *block)) return false;
        }
    }
    stopped_ = true;
    return true;
}

void WMVSound::update(float dt) {
    std::lock_guard lock(soundLock);
    // Once the reader is detached, no buffer is refilled any more.
    if (!reader_ || !isLive()) return;
    updateStream(dt, [this](ALuint buffer) {
        const std::optional<Block> block = readAudio();
        if (!block) return Refill::nothingLeft;
        return queue(buffer, *block) ? Refill::queued : Refill::failed;
    });
}

void WMVSound::stop() {
    std::lock_guard lock(soundLock);
    SoundSource::stop();
    if (reader_) reader_->rewind(0.0f);
}

void WMVSound::detachReader() {
    std::lock_guard lock(soundLock);
    // Under soundLock no update can be halfway through a read, so after this returns the sound no
    // longer touches the reader.
    reader_ = nullptr;
}

std::array<ALuint, WMVSound::bufferCount> WMVSound::bufferHandles() const {
    std::lock_guard lock(soundLock);
    return buffers_;
}

std::optional<WMVSound::Block> WMVSound::readAudio() {
    std::lock_guard lock(soundLock);
    if (!reader_) return std::nullopt;
    std::uint32_t length = 0;
    const std::uint8_t* bytes = reader_->readAudioSample(length);
    // A missing block and an empty one count alike, so a buffer without data is never queued.
    if (!bytes || length == 0) return std::nullopt;
    return Block{bytes, length};
}

bool WMVSound::queue(ALuint buffer, const Block& block) {
    // Two channels of 16 bits make 4-byte frames, so one second takes 192,000 bytes.
    alBufferData(buffer, AL_FORMAT_STEREO16, block.bytes, ALsizei(block.length), sampleRate);
    if (!alSucceeded()) return false;
    alSourceQueueBuffers(source_, 1, &buffer);
    return alSucceeded();
}

}  // namespace Sound
