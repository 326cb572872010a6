/*
 * Plays a movie through two separate MovieStreams on the same path, one for pictures and one for
 * sound, so that each is decoded at its own pace. open builds both in a local Decoding and keeps
 * it only when everything succeeded. readVideoFrame picks a frame by the clock and copyVideoFrame
 * scales and converts it, while readAudioSample resamples the next block without looking at the
 * clock. When the sound of a looping movie ends, both streams and the clock start again together.
 */
#include "platform/WMVReader.h"

#include "core/base/TickCount.h"
#include "core/res/HostFile.h"
#include "platform/MovieStream.h"

#include <algorithm>
#include <cmath>

namespace {

// Bounds on what a file may ask the sound conversion for, so that a bad file cannot make it
// allocate without limit.
constexpr int minSourceRate = 1000;
constexpr int maxSourceRate = 768000;
// Samples per channel; at four bytes each this caps a block at 4 MiB.
constexpr int maxBlockSamples = 1 << 20;
constexpr int blockBytesPerSample = 4;  // 16-bit stereo

}  // namespace

// Owns the FFmpeg objects of one open movie, so that resetting decoding_ releases them together.
// It keeps only a reference to the function table, which must outlive it.
struct WMVReader::Decoding {
    explicit Decoding(const Platform::FFmpeg& functions) : ff(functions), video(functions) {}

    // Declared before current, whose initialiser already calls through it.
    const Platform::FFmpeg& ff;
    Platform::MovieStream video;
    // The current frame, held apart from the stream's, which the next decode overwrites.
    AVFrame* current = ff.av_frame_alloc();
    std::unique_ptr<Platform::MovieStream> sound;  // null for a movie without sound
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // What the resampler was set up for.
    int sourceFormat = -1;
    int sourceRate = 0;
    AVChannelLayout sourceLayout{};
    bool resamplerDrained = false;

    ~Decoding() {
        ff.av_frame_free(&current);
        ff.sws_freeContext(scaler);
        ff.swr_free(&resampler);
        ff.av_channel_layout_uninit(&sourceLayout);
    }

    // The current frame as rows of 32-bit blue, green, red, alpha texels, top row first.
    bool convertVideo(uint8_t* texels, int32_t pitch, int32_t width, int32_t height) {
        // Each output row takes four bytes a texel, so a width of 640 needs a pitch of at least
        // 2560; a smaller one would make rows overlap.
        if (!current || current->width <= 0 || current->height <= 0 || pitch < width * 4)
            return false;
        // The cached call returns the same scaler while sizes and formats stay the same and
        // otherwise frees it and makes another, so the result must replace the stored pointer.
        scaler = ff.sws_getCachedContext(scaler, current->width, current->height,
                                         AVPixelFormat(current->format), width, height,
                                         AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        return ff.sws_scale(scaler, current->data, current->linesize, 0, current->height, &texels,
                            &pitch) == height;
    }

    bool setUpResampler(const AVFrame& source) {
        AVChannelLayout layout{};
        // An unspecified layout carries only a channel count; the default layout for that count
        // gives the resampler real channel positions.
        if (source.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            ff.av_channel_layout_default(&layout, source.ch_layout.nb_channels);
        else if (ff.av_channel_layout_copy(&layout, &source.ch_layout) < 0)
            return false;
        // An unchanged format must keep the resampler, because it may still hold samples that
        // belong before the next frame's.
        if (resampler && source.format == sourceFormat && source.sample_rate == sourceRate &&
            ff.av_channel_layout_compare(&layout, &sourceLayout) == 0) {
            ff.av_channel_layout_uninit(&layout);
            return true;
        }
        ff.swr_free(&resampler);
        ff.av_channel_layout_uninit(&sourceLayout);
        // The plain assignment hands over whatever layout owns, so only sourceLayout is released
        // later.
        sourceLayout = layout;
        sourceFormat = source.format;
        sourceRate = source.sample_rate;
        if (sourceLayout.nb_channels <= 0 || sourceRate < minSourceRate || sourceRate > maxSourceRate)
            return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        return ff.swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, audioRate,
                                      &sourceLayout, AVSampleFormat(sourceFormat), sourceRate, 0,
                                      nullptr) >= 0 &&
               ff.swr_init(resampler) >= 0;
    }

    // Converts samples (none: what the resampler still holds) into block; answers the number of
    // samples per channel it holds now, or -1 on an error.
    int resample(const uint8_t** samples, int count, std::vector<uint8_t>& block) {
        // This is an upper bound that includes samples still held inside. 1024 samples at 44,100
        // Hz become about 1115 at 48,000 Hz, or 4460 bytes; the block is cut to the true count
        // after the conversion.
        const int room = ff.swr_get_out_samples(resampler, count);
        if (room < 0 || room > maxBlockSamples) return -1;
        block.resize(size_t(room) * blockBytesPerSample);
        uint8_t* out = block.data();
        const int made = ff.swr_convert(resampler, &out, room, samples, count);
        // An error code is negative and would turn into a huge size, so it leaves an empty block
        // instead.
        block.resize(size_t(std::max(made, 0)) * blockBytesPerSample);
        return made;
    }

    // The next non-empty block of converted sound; false at the end or on an error.
    bool nextSoundBlock(std::vector<uint8_t>& block) {
        // A frame can yield no output while the resampler is still filling, so the loop goes on to
        // the next one rather than report an empty block as the end.
        while (AVFrame* frame = sound->nextFrame()) {
            if (!setUpResampler(*frame)) return false;
            const int made = resample(const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples, block);
            if (made < 0) return false;
            if (made > 0) return true;
        }
        if (!resampler || resamplerDrained) return false;
        // Set before the drain, so the held samples are asked for once and later calls report the
        // end until rewind clears the flag.
        resamplerDrained = true;
        return resample(nullptr, 0, block) > 0;
    }

    void rewind() {
        video.rewind();
        if (sound) sound->rewind();
        // Dropping the resampler keeps samples from before the rewind out of the new start; the
        // next sound frame sets up another.
        ff.swr_free(&resampler);
        resamplerDrained = false;
    }
};

WMVReader::WMVReader(TickSource ticks) : ticks_(std::move(ticks)) {}

WMVReader::~WMVReader() = default;

WMVReader::TickSource WMVReader::systemTicks() {
    return [] { return Base::tickCount(); };
}

// The previous movie is closed first, so a failed open leaves no movie, zero sizes and zero stream
// numbers.
bool WMVReader::open(const std::string& name) {
    std::lock_guard lock(mutex_);
    decoding_.reset();
    width_ = height_ = 0;
    videoStream_ = audioStream_ = 0;
    hasFrame_ = false;
    lastError_.clear();

    const std::string path = hostPath(name);
    std::string error;
    const Platform::FFmpeg* functions = Platform::ffmpeg(error);
    if (!functions) {
        lastError_ = "\"" + name + "\": " + error;
        return false;
    }
    auto decoding = std::make_unique<Decoding>(*functions);
    if (!decoding->video.open(path, AVMEDIA_TYPE_VIDEO, error)) {
        lastError_ = "\"" + name + "\": " + error;
        return false;
    }
    const AVCodecParameters* video = decoding->video.parameters();
    if (video->width <= 0 || video->height <= 0 || video->width > maxFrameSide ||
        video->height > maxFrameSide) {
        lastError_ = "\"" + name + "\": its frame size " + std::to_string(video->width) + " x " +
                     std::to_string(video->height) + " is not between 1 and " +
                     std::to_string(maxFrameSide);
        return false;
    }
    if (decoding->video.has(AVMEDIA_TYPE_AUDIO)) {
        decoding->sound = std::make_unique<Platform::MovieStream>(*functions);
        if (!decoding->sound->open(path, AVMEDIA_TYPE_AUDIO, error)) {
            lastError_ = "\"" + name + "\": " + error;
            return false;
        }
        audioStream_ = uint16_t(decoding->sound->number());
    }
    width_ = video->width;
    height_ = video->height;
    videoStream_ = uint16_t(decoding->video.number());
    decoding_ = std::move(decoding);
    videoTime_ = 0;
    startTick_.reset();
    return true;
}

bool WMVReader::readVideoFrame(bool& changed) {
    std::lock_guard lock(mutex_);
    changed = false;
    if (!decoding_) return false;
    const uint32_t tick = ticks_();
    if (!startTick_) startTick_ = tick;
    // Unsigned subtraction survives the wrap of the tick count: a start at 0xFFFFFFF0 and a tick
    // of 0x10 give 32 ms.
    const int64_t now = uint32_t(tick - *startTick_);
    // videoTime_ is the sum of the frames taken so far. After the first frame it is 40, so
    // requests up to 79 ms keep that frame and 80 ms takes the next. At zero the test is skipped,
    // which lets the first frame through at once.
    if (videoTime_ > 0 && now - videoTime_ < frameMilliseconds) return hasFrame_;

    changed = true;
    hasFrame_ = false;
    // Moving a frame into current does not release what it held, so that must go first.
    decoding_->ff.av_frame_unref(decoding_->current);
    int64_t lag = now - videoTime_;
    // Late requests run through several frames. With videoTime_ at 40 and the clock at 200, lag
    // starts at 160 and falls to 120, 80, 40 and 0: three frames are passed over, the fourth is
    // kept and videoTime_ ends at 200.
    while (AVFrame* frame = decoding_->video.nextFrame()) {
        videoTime_ += frameMilliseconds;
        lag -= frameMilliseconds;
        if (lag < frameMilliseconds) {
            decoding_->ff.av_frame_move_ref(decoding_->current, frame);
            hasFrame_ = true;
            return true;
        }
    }
    return false;
}

bool WMVReader::copyVideoFrame(uint8_t* texels, int32_t pitch) {
    std::lock_guard lock(mutex_);
    return decoding_ && hasFrame_ && texels &&
           decoding_->convertVideo(texels, pitch, width_, height_);
}

const uint8_t* WMVReader::readAudioSample(uint32_t& length) {
    std::lock_guard lock(mutex_);
    length = 0;
    if (!decoding_ || !decoding_->sound) return nullptr;
    if (!decoding_->nextSoundBlock(audio_)) {
        // The rewind is tried once per call, so a movie whose sound yields nothing ends here
        // instead of looping forever. A decoding error takes the same way as the end.
        if (!loop_) return nullptr;
        rewindLocked(0.0f);
        if (!decoding_->nextSoundBlock(audio_)) return nullptr;
    }
    length = uint32_t(audio_.size());
    return audio_.data();
}

void WMVReader::rewind(float time) {
    std::lock_guard lock(mutex_);
    rewindLocked(time);
}

// The caller must hold mutex_. It is not recursive, so readAudioSample would deadlock if it called
// the public rewind.
void WMVReader::rewindLocked(float time) {
    if (decoding_) decoding_->rewind();
    // A time that is not finite counts as 0, since it has no millisecond value to round to.
    videoTime_ = std::isfinite(time) ? std::llround(double(time) * 1000.0) : 0;
    startTick_.reset();
}

void WMVReader::setLoop(bool loop) {
    std::lock_guard lock(mutex_);
    loop_ = loop;
}

int32_t WMVReader::width() const {
    std::lock_guard lock(mutex_);
    return width_;
}

int32_t WMVReader::height() const {
    std::lock_guard lock(mutex_);
    return height_;
}

uint16_t WMVReader::videoStream() const {
    std::lock_guard lock(mutex_);
    return videoStream_;
}

uint16_t WMVReader::audioStream() const {
    std::lock_guard lock(mutex_);
    return audioStream_;
}

std::string WMVReader::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}
