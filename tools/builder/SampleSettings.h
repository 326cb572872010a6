#pragma once

#include <string>

namespace Builder {

// settings.bin of the sample game: windowed 1024x768 at the shader-model-2 level, with
// sound, the debug overlay and compressed packs.
void writeSampleSettings(const std::string& folder);

}  // namespace Builder
