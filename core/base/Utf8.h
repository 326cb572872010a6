#pragma once

#include <string>
#include <string_view>

namespace Base {

// A 16-bit text as UTF-8, for messages; the game's texts stay within the basic plane.
inline std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

}  // namespace Base
