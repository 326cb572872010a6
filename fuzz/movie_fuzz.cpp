// A movie file as the game plays one: opened by its file name, every frame asked for one frame
// time apart and converted into texels, the sound read to its end, then both again from the
// start with the loop flag set.
#include "core/base/Errors.h"
#include "platform/WMVReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Far more than any input of a few kilobytes holds; a bound on the work of one input.
constexpr int maxReads = 2000;

void readMovie(const std::string& path) {
    uint32_t now = 1000;
    WMVReader reader([&now] { return now; });
    if (!reader.open(path)) return;
    bool changed = false;
    uint32_t length = 0;
    const int32_t pitch = reader.width() * 4;
    std::vector<uint8_t> texels(size_t(pitch) * size_t(reader.height()));
    for (int frames = 0; frames < maxReads && reader.readVideoFrame(changed); ++frames) {
        reader.copyVideoFrame(texels.data(), pitch);
        now += 40;
    }
    for (int blocks = 0; blocks < maxReads && reader.readAudioSample(length); ++blocks) {
    }
    reader.setLoop(true);
    reader.rewind(0.0f);
    reader.readVideoFrame(changed);
    reader.readAudioSample(length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader opens movies by name: the input becomes a file of its own for the while.
    std::string path = (std::filesystem::temp_directory_path() / "movie_fuzz_XXXXXX").string();
    const int descriptor = mkstemp(path.data());
    if (descriptor < 0) return 0;
    std::FILE* file = fdopen(descriptor, "wb");
    const bool written = file && std::fwrite(data, 1, size, file) == size;
    if (file) std::fclose(file);
    try {
        if (written) readMovie(path);
    } catch (const Base::Errors::Unknown&) {
    }
    std::remove(path.c_str());
    return 0;
}
