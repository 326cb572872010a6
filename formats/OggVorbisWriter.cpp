/*
 * Encodes 16-bit samples to an Ogg Vorbis stream in memory and can save it to a file.
 * encodeOggVorbis writes the headers, feeds the samples block by block and ends with an empty
 * block that closes the stream. Inside VorbisEncoder, samples become packets, packets are gathered
 * into Ogg pages, and finished pages are appended to bytes_. Headers must come first and the empty
 * block last, before takeBytes.
 */
#include "formats/OggVorbisWriter.h"

#include "core/base/Errors.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>

namespace Formats {

namespace {

constexpr int serialNumber = 0x43544158;
constexpr std::size_t framesPerBlock = 1024;

// The encoder's state, released in reverse order of set-up whatever happens in between.
class VorbisEncoder {
public:
    explicit VorbisEncoder(const OggVorbisFormat& format) {
        vorbis_info_init(&info_);
        if (vorbis_encode_init_vbr(&info_, format.channels, format.sampleRate, format.quality) != 0) {
            // A destructor doesn't run for an object whose constructor throws, so info_ has to be
            // cleared by hand. The other members aren't set up yet at this point.
            vorbis_info_clear(&info_);
            throw Base::Errors::Simple(Base::formatString(
                "The Vorbis encoder refuses %d channels at %ld Hz", format.channels, format.sampleRate));
        }
        vorbis_comment_init(&comment_);
        vorbis_analysis_init(&dsp_, &info_);
        vorbis_block_init(&dsp_, &block_);
        ogg_stream_init(&stream_, serialNumber);
    }
    ~VorbisEncoder() {
        ogg_stream_clear(&stream_);
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    // The library's structs point into one another, dsp_ to info_ and block_ to dsp_, so a copy
    // would refer to the first object's state and release it twice.
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    void writeHeaders() {
        ogg_packet identification, comments, codebooks;
        // The three packets must go into the stream in this order, as a Vorbis decoder expects
        // them.
        vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
        ogg_stream_packetin(&stream_, &identification);
        ogg_stream_packetin(&stream_, &comments);
        ogg_stream_packetin(&stream_, &codebooks);
        // The audio starts on a page of its own.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0) appendPage(page);
    }

    // Frames of interleaved samples; an empty span ends the stream.
    void encode(std::span<const std::int16_t> samples, int channels) {
        const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
        if (frames == 0) {
            // A count of zero tells the library that the input has ended, so that it marks the
            // last packet as the end of the stream.
            vorbis_analysis_wrote(&dsp_, 0);
        } else {
            float** planes = vorbis_analysis_buffer(&dsp_, static_cast<int>(frames));
            for (std::size_t frame = 0; frame < frames; ++frame) {
                for (int channel = 0; channel < channels; ++channel) {
                    // Splits the interleaved samples into one plane for each channel and scales
                    // them to -1 up to just below 1: -32768 gives -1.0 and 16384 gives 0.5.
                    planes[channel][frame] = samples[frame * channels + channel] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp_, static_cast<int>(frames));
        }
        drainPackets();
        if (frames == 0) {
            ogg_page page;
            while (ogg_stream_flush(&stream_, &page) != 0) appendPage(page);
        }
    }

    // Moves the bytes out, so this is meant as the last call on the encoder.
    std::vector<std::uint8_t> takeBytes() { return std::move(bytes_); }

private:
    void drainPackets() {
        // One block of input can yield no analysis block or several, because the library buffers
        // samples until it has enough, hence the loops at every stage.
        while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
            vorbis_analysis(&block_, nullptr);
            vorbis_bitrate_addblock(&block_);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
                ogg_stream_packetin(&stream_, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0) appendPage(page);
            }
        }
    }

    void appendPage(const ogg_page& page) {
        bytes_.insert(bytes_.end(), page.header, page.header + page.header_len);
        bytes_.insert(bytes_.end(), page.body, page.body + page.body_len);
    }

    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    ogg_stream_state stream_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> encodeOggVorbis(const OggVorbisFormat& format,
                                          std::span<const std::int16_t> samples) {
    // The channel test comes first so that the remainder is never taken by zero. No samples at all
    // is accepted and gives a stream without audio.
    if (format.channels < 1 || samples.size() % static_cast<std::size_t>(format.channels) != 0) {
        throw Base::Errors::Simple("Ogg Vorbis samples must be whole frames of at least one channel");
    }
    VorbisEncoder encoder(format);
    encoder.writeHeaders();
    // A multiple of the channel count, so no block splits a frame and none in the loop is empty,
    // which would end the stream early. For 2500 stereo frames, blocks start at samples 0, 2048
    // and 4096, and the last holds 452 frames.
    const std::size_t blockSamples = framesPerBlock * static_cast<std::size_t>(format.channels);
    for (std::size_t first = 0; first < samples.size(); first += blockSamples) {
        encoder.encode(samples.subspan(first, std::min(blockSamples, samples.size() - first)),
                       format.channels);
    }
    encoder.encode({}, format.channels);
    return encoder.takeBytes();
}

void writeOggVorbisFile(const std::string& path, const OggVorbisFormat& format,
                        std::span<const std::int16_t> samples) {
    // Encoding comes before opening, so refused input throws without touching an existing file.
    const std::vector<std::uint8_t> bytes = encodeOggVorbis(format, samples);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well, since writing to an unopened stream also leaves it in a
    // failed state.
    if (!file) throw Base::Errors::Simple("Cannot write \"" + path + "\"");
}

}  // namespace Formats
