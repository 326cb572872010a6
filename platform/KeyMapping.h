#pragma once

#include <cstdint>

namespace Platform {

// The virtual-key code of an SDL key, as a key press reports it: the generic Shift, Control and
// Alt codes for either side, 0 for a key the bindings cannot name. Letters and digits come from
// the key's symbol, or from its position when the layout gives them no Latin symbol.
int32_t virtualKeyOf(int32_t sdlKeycode, int32_t sdlScancode);

// The sided code of a modifier key (left or right Shift, Control, Alt); 0 for any other key.
int32_t sidedVirtualKeyOf(int32_t sdlKeycode);

}  // namespace Platform
