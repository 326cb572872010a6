/*
 * Synthesises three short stereo tracks from sine chords, encodes them as Ogg Vorbis and writes
 * playlists that name them. Each track's chords become one run of interleaved 16-bit samples in
 * memory, which goes to the encoder whole. The folders are made first, since tracks and playlists
 * are written into them.
 */
#include "builder/SampleMusic.h"

#include "core/base/Errors.h"
#include "formats/OggVorbisWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace Builder {

namespace {

constexpr long sampleRate = 22050;
constexpr double chordSeconds = 1.5;

using Chord = std::array<double, 3>;  // frequencies in Hz

struct Track {
    const char* file;  // below music/tracks
    std::vector<Chord> chords;
};

// Each chord sounds for chordSeconds with a short rise and fall, so the joins do not click; the
// left and right channels differ slightly in level.
std::vector<std::int16_t> synthesise(const Track& track) {
    // 22050 * 1.5 gives 33075 frames a chord, so a track of four chords lasts 6 seconds.
    const auto chordFrames = static_cast<std::size_t>(sampleRate * chordSeconds);
    const double edgeFrames = 0.05 * sampleRate;
    std::vector<std::int16_t> samples;
    samples.reserve(track.chords.size() * chordFrames * 2);
    for (const Chord& chord : track.chords) {
        for (std::size_t frame = 0; frame < chordFrames; ++frame) {
            const double time = double(frame) / sampleRate;
            // Rises from 0 over the first 1102.5 frames and falls over as many at the end: at
            // frame 441 it is 0.4.
            const double edge = std::min({1.0, frame / edgeFrames, (chordFrames - frame) / edgeFrames});
            double value = 0;
            for (double frequency : chord) value += std::sin(2 * std::numbers::pi * frequency * time);
            // Three sines add up to at most 3, so the peak stays within 18000 and fits 16 bits.
            value *= 6000.0 * edge;
            samples.push_back(static_cast<std::int16_t>(value));
            samples.push_back(static_cast<std::int16_t>(value * 0.8));
        }
    }
    return samples;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Also catches a file that did not open, since writing to it leaves the stream failed.
    if (!file) throw Base::Errors::Simple("Cannot write \"" + path.string() + "\"");
}

}  // namespace

void writeSampleMusic(const std::string& folder) {
    const Chord c{261.63, 329.63, 392.00}, f{349.23, 440.00, 523.25}, g{392.00, 493.88, 587.33},
        am{220.00, 261.63, 329.63}, dm{293.66, 349.23, 440.00}, em{329.63, 392.00, 493.88};
    const Track tracks[] = {
        {"calm.ogg", {c, am, f, g}},
        {"drive.ogg", {am, f, c, g}},
        {"night.ogg", {dm, am, em, am}},
    };
    const std::filesystem::path music = std::filesystem::path(folder) / "music";
    std::filesystem::create_directories(music / "tracks");
    for (const Track& track : tracks) {
        Formats::writeOggVorbisFile((music / "tracks" / track.file).string(), {2, sampleRate, 0.2f},
                                    synthesise(track));
    }
    // Entries are relative to the music folder and must match the file names in the table above.
    writeText(music / "garage.mpl", "tracks\\calm.ogg\n");
    writeText(music / "char1.mpl", "tracks\\drive.ogg\ntracks\\calm.ogg\n");
    writeText(music / "char2.mpl", "tracks\\night.ogg\ntracks\\drive.ogg\n");
    writeText(music / "char3.mpl", "tracks\\night.ogg\n");
}

}  // namespace Builder
