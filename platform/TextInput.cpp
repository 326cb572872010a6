#include "platform/TextInput.h"

#include <SDL.h>

namespace Platform {

std::u16string utf16FromUtf8(const std::string& text) {
    std::u16string units;
    // The terminator is converted too: it ends the loop below.
    char* converted = SDL_iconv_string("UTF-16LE", "UTF-8", text.c_str(), text.size() + 1);
    if (!converted) return units;
    const auto* bytes = reinterpret_cast<const unsigned char*>(converted);
    for (size_t i = 0; bytes[i] || bytes[i + 1]; i += 2)
        units.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    SDL_free(converted);
    return units;
}

}  // namespace Platform
