/*
 * Plays an Ogg Vorbis file through two OpenAL buffers that are refilled during playback. Opening
 * makes the source, starts the decoder over file_, then decodes into both buffers and queues them;
 * later steps pass refill and rewind to the base class's updateStream. The constructor and
 * destructor call open and stop with soundLock already held, so that lock has to be recursive. An
 * empty decoder_ makes update and stop return at once.
 */
#include "sound/StreamedSound.h"

#include "core/base/Errors.h"
#include "core/res/HostFile.h"
#include "sound/SoundFiles.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace Sound {

namespace {

bool alSucceeded() {
    // Reading the error also clears it, so a check reports what has gone wrong since the last one;
    // open discards a stale error first for this reason.
    return alGetError() == AL_NO_ERROR;
}

std::size_t readFromStream(void* destination, std::size_t size, std::size_t count, void* stream) {
    auto& file = *static_cast<std::ifstream*>(stream);
    if (size == 0) return 0;
    file.read(static_cast<char*>(destination), static_cast<std::streamsize>(size * count));
    // Counts whole items as fread does: 10 bytes read with a size of 4 answer 2.
    return static_cast<std::size_t>(file.gcount()) / size;
}

int seekInStream(void* stream, ogg_int64_t offset, int origin) {
    auto& file = *static_cast<std::ifstream*>(stream);
    static constexpr std::ios::seekdir directions[] = {std::ios::beg, std::ios::cur, std::ios::end};
    if (origin < 0 || origin > 2) return -1;
    // A read that hit the end of the file leaves the fail bit set, and seekg does nothing while it
    // is; without this the decoder could not seek back from the end.
    file.clear();
    file.seekg(offset, directions[origin]);
    return file.good() ? 0 : -1;
}

// The stream closes with its sound.
int closeNothing(void*) {
    return 0;
}

long tellStream(void* stream) {
    auto& file = *static_cast<std::ifstream*>(stream);
    return file.fail() ? -1 : static_cast<long>(file.tellg());
}

const ov_callbacks streamCallbacks = {readFromStream, seekInStream, closeNothing, tellStream};

}  // namespace

StreamedSound::StreamedSound(const std::string& path) {
    std::lock_guard lock(soundLock);
    valid_ = open(path);
}

StreamedSound::~StreamedSound() {
    std::lock_guard lock(soundLock);
    // Comes before ov_clear because stopping seeks in the decoder. The source is dealt with before
    // the buffers, since OpenAL refuses to delete a buffer still queued on a source.
    stop();
    deleteOpenALSource();
    for (ALuint buffer : buffers_) {
        if (buffer != 0 && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    }
    alGetError();
    if (decoder_) ov_clear(&*decoder_);
}

bool StreamedSound::open(const std::string& path) {
    std::lock_guard lock(soundLock);
    if (!fileExists(path)) return false;
    if (SoundSystem* system = SoundSystem::instance()) system->reclaimSources();
    alGetError();
    alGenSources(1, &source_);
    if (!alSucceeded()) return false;
    // A stream never loops through OpenAL: that would repeat only the two queued buffers.
    loop_ = false;
    alSourcei(source_, AL_LOOPING, AL_FALSE);
    if (!alSucceeded()) return false;
    if (!openVorbis(path)) return false;
    alGenBuffers(2, buffers_.data());
    if (!alSucceeded()) return false;
    for (ALuint buffer : buffers_) {
        // Only a real failure ends the open. A stream short enough for the first buffer answers
        // nothingLeft for the second, which then stays unqueued.
        if (refill(buffer) == Refill::failed) return false;
    }
    stopped_ = true;
    return true;
}

bool StreamedSound::openVorbis(const std::string& path) {
    file_.open(hostPath(path), std::ios::binary);
    decoder_.emplace();
    if (ov_open_callbacks(&file_, &*decoder_, nullptr, 0, streamCallbacks) != 0) {
        // A failed open has already cleaned up the decoder's state, so ov_clear is not needed; the
        // reset keeps the destructor from calling it.
        decoder_.reset();
        return false;
    }
    const vorbis_info* info = ov_info(&*decoder_, -1);
    channels_ = info->channels;
    rate_ = info->rate;
    if (channels_ > 2 || rate_ > std::numeric_limits<ALsizei>::max()) {
        Base::writeDiagnostic(Base::formatString(
            "Sound: \"%s\" has %d channels at %ld Hz; only mono and stereo streams play", path.c_str(),
            channels_, rate_));
        ov_clear(&*decoder_);
        decoder_.reset();
        return false;
    }
    format_ = channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // Two bytes per 16-bit sample. Stereo at 44,100 Hz has 4-byte frames and a chunk of 352,800
    // bytes; at 192,000 Hz two seconds would take 1,536,000, so the chunk is 1,048,576. The limit
    // is rounded down to whole frames so that no chunk splits one.
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(channels_);
    // Two seconds of sound, unless that would not fit the scratch block.
    chunk_ = std::min(static_cast<std::size_t>(rate_) * frameBytes * 2,
                      scratchBytes / frameBytes * frameBytes);
    length_ = static_cast<float>(std::max(ov_time_total(&*decoder_, -1), 0.0));
    decodedBytes_ = 0;
    // vorbisfile answers a negative total for a stream it cannot seek in; clamped to 0, it makes
    // the open fail below, as an empty stream does.
    totalBytes_ = static_cast<std::uint64_t>(std::max<ogg_int64_t>(ov_pcm_total(&*decoder_, -1), 0)) *
                  frameBytes;
    return totalBytes_ >= 1;
}

std::size_t StreamedSound::fill(char* destination, std::size_t budget) {
    // Compared in 64 bits before narrowing: with a budget of 352,800 and 100,000 bytes left,
    // 100,000 are wanted.
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(budget, totalBytes_ - decodedBytes_));
    std::size_t delivered = 0;
    // ov_read usually delivers far less than asked for, so the loop goes on until the budget is
    // filled or the stream ends.
    while (wanted > 0) {
        // A chained stream that changes its format ends here.
        const vorbis_info* info = ov_info(&*decoder_, -1);
        if (!info || info->rate != rate_ || info->channels != channels_) break;
        int section = 0;
        const long read = ov_read(&*decoder_, destination + delivered, static_cast<int>(wanted),
                                  0, 2, 1, &section);
        if (read == OV_HOLE) continue;  // a gap in the data: decoding goes on after it
        if (read < 0) {
            // The same error would come back on every read: the stream ends here.
            Base::writeDiagnostic(Base::formatString("Sound: decoding error %ld, the stream ends", read));
            // Leaves nothing for later calls: with 700,000 bytes decoded earlier and 20,000 in
            // this call, the total becomes 720,000, which decodedBytes_ reaches below.
            totalBytes_ = decodedBytes_ + delivered;
            break;
        }
        if (read == 0) break;
        delivered += static_cast<std::size_t>(read);
        wanted -= static_cast<std::size_t>(read);
    }
    decodedBytes_ += delivered;
    return delivered;
}

// The scratch block is the size of one chunk, so no format can overrun it.
StreamedSound::Refill StreamedSound::refill(ALuint buffer) {
    std::vector<char> scratch(chunk_);
    const std::size_t bytes = fill(scratch.data(), chunk_);
    if (bytes == 0) return Refill::nothingLeft;
    // OpenAL copies the samples, so the scratch block may go when this returns. A last, shorter
    // chunk passes only the bytes decoded.
    alBufferData(buffer, format_, scratch.data(), static_cast<ALsizei>(bytes), static_cast<ALsizei>(rate_));
    if (!alSucceeded()) return Refill::failed;
    alSourceQueueBuffers(source_, 1, &buffer);
    return alSucceeded() ? Refill::queued : Refill::failed;
}

void StreamedSound::update(float dt) {
    std::lock_guard lock(soundLock);
    if (!decoder_ || !isLive()) return;
    updateStream(dt, [this](ALuint buffer) { return refill(buffer); }, [this] { rewind(); });
}

void StreamedSound::stop() {
    std::lock_guard lock(soundLock);
    // Without a decoder, rewind would dereference an empty optional.
    if (!decoder_) return;
    SoundSource::stop();
    rewind();
}

void StreamedSound::rewind() {
    // decodedBytes_ keeps its value, so once the whole stream has been decoded fill still delivers
    // nothing after this seek.
    ov_pcm_seek(&*decoder_, 0);
}

std::uint64_t StreamedSound::decodedBytes() const {
    std::lock_guard lock(soundLock);
    return decodedBytes_;
}

std::uint64_t StreamedSound::totalBytes() const {
    std::lock_guard lock(soundLock);
    return totalBytes_;
}

std::array<ALuint, 2> StreamedSound::bufferHandles() const {
    std::lock_guard lock(soundLock);
    return buffers_;
}

}  // namespace Sound
