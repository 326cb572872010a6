#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Reads one movie file (the game's ".wmv" movies): the video frame due by a millisecond clock,
// and the sound one decoded block after another, optionally looping.
//
// A frame is converted once, by copyVideoFrame, straight into the caller's 32-bit texels. Sound
// blocks are 16-bit stereo at 48,000 Hz, one decoded codec frame each. Frames are taken as 40 ms
// apart whatever the file's own time stamps.
//
// Frames are asked for on the main thread and sound on the sound thread: every operation holds
// the reader's own lock, so that their decoding never overlaps. A returned sound block stays
// valid until the next readAudioSample.
class WMVReader {
public:
    using TickSource = std::function<uint32_t()>;  // milliseconds, wrapping at 32 bits

    static constexpr int64_t frameMilliseconds = 40;
    static constexpr int32_t audioRate = 48000;
    static constexpr int32_t maxFrameSide = 4096;

    explicit WMVReader(TickSource ticks = systemTicks());
    ~WMVReader();
    WMVReader(const WMVReader&) = delete;
    WMVReader& operator=(const WMVReader&) = delete;

    // Opens a data path ("movies//logo.wmv") with its video and, when it has one, its sound.
    // False, with lastError() saying why, when the file, its video or its sound cannot be read.
    bool open(const std::string& name);
    // Makes the frame due now the current one; false at the end of the movie. changed tells
    // whether it differs from the last call's. Frames passed over to catch up with the clock are
    // decoded, not converted.
    bool readVideoFrame(bool& changed);
    // The current frame as A8R8G8B8 words (blue, green, red, then an opaque alpha byte), top row
    // first, rows pitch bytes apart; false without a current frame or when it cannot be
    // converted. Bytes past width * 4 in a row are left as they are.
    bool copyVideoFrame(uint8_t* texels, int32_t pitch);
    // The next sound block and its length in bytes; with the loop flag set the movie starts again
    // after the last one. Null and length 0 at the end or without sound.
    const uint8_t* readAudioSample(uint32_t& length);
    // Back to the start of the file; the video time becomes time (seconds) and the clock starts
    // again at the next frame request.
    void rewind(float time);
    void setLoop(bool loop);

    int32_t width() const;
    int32_t height() const;
    // The file's stream numbers, counted from 1; 0 for none.
    uint16_t videoStream() const;
    uint16_t audioStream() const;
    std::string lastError() const;

    // The process's tick count (Base::tickCount).
    static TickSource systemTicks();

private:
    struct Decoding;
    void rewindLocked(float time);

    mutable std::mutex mutex_;
    TickSource ticks_;
    std::unique_ptr<Decoding> decoding_;  // null until open succeeds
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint16_t videoStream_ = 0;
    uint16_t audioStream_ = 0;
    bool hasFrame_ = false;
    std::vector<uint8_t> audio_;  // the block last handed out
    // Whole milliseconds, so that long movies do not drift from the clock.
    int64_t videoTime_ = 0;
    std::optional<uint32_t> startTick_;  // empty until the first frame request
    bool loop_ = false;
    std::string lastError_;
};
