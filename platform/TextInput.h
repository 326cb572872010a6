#pragma once

#include <string>

namespace Platform {

// Typed text as SDL delivers it (UTF-8) in the 16-bit units that character events carry;
// characters beyond the 16-bit plane become surrogate pairs. Malformed bytes are dropped.
std::u16string utf16FromUtf8(const std::string& text);

}  // namespace Platform
