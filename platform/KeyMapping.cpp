/*
 * Turns SDL keys into virtual-key codes. The keycode, which follows the keyboard layout, is looked
 * up in a hash table first; a symbol missing there falls back to the scancode, the key's place on
 * the board, which covers letters and digits alone. Left and right modifiers have a separate
 * switch, so a caller wanting both the generic and the sided code of one press asks both
 * functions.
 */
#include "platform/KeyMapping.h"

#include "platform/VirtualKeys.h"

#include <SDL.h>

#include <unordered_map>

namespace Platform {

namespace {

const std::unordered_map<SDL_Keycode, int32_t>& keyTable() {
    using namespace VirtualKey;
    // Filled by the lambda on the first call. C++ guards the initialisation of a local static, so
    // first calls on two threads still build one table, which is constant from then on.
    static const std::unordered_map<SDL_Keycode, int32_t> table = [] {
        std::unordered_map<SDL_Keycode, int32_t> keys = {
            {SDLK_CANCEL, Cancel},      {SDLK_BACKSPACE, Back},    {SDLK_TAB, Tab},
            {SDLK_CLEAR, Clear},        {SDLK_RETURN, Return},     {SDLK_RETURN2, Return},
            {SDLK_KP_ENTER, Return},    {SDLK_LSHIFT, Shift},      {SDLK_RSHIFT, Shift},
            {SDLK_LCTRL, Control},      {SDLK_RCTRL, Control},     {SDLK_LALT, Menu},
            {SDLK_RALT, Menu},          {SDLK_PAUSE, Pause},       {SDLK_CAPSLOCK, Capital},
            {SDLK_ESCAPE, Escape},      {SDLK_MODE, ModeChange},   {SDLK_SPACE, Space},
            {SDLK_PAGEUP, Prior},       {SDLK_PAGEDOWN, Next},     {SDLK_END, End},
            {SDLK_HOME, Home},          {SDLK_LEFT, Left},         {SDLK_UP, Up},
            {SDLK_RIGHT, Right},        {SDLK_DOWN, Down},         {SDLK_SELECT, Select},
            {SDLK_EXECUTE, Execute},    {SDLK_PRINTSCREEN, Snapshot}, {SDLK_INSERT, Insert},
            {SDLK_DELETE, Delete},      {SDLK_HELP, Help},         {SDLK_LGUI, LWin},
            {SDLK_RGUI, RWin},          {SDLK_APPLICATION, Apps},  {SDLK_KP_MULTIPLY, Multiply},
            {SDLK_KP_PLUS, Add},        {SDLK_SEPARATOR, Separator}, {SDLK_KP_MINUS, Subtract},
            {SDLK_KP_PERIOD, Decimal},  {SDLK_KP_DECIMAL, Decimal}, {SDLK_KP_DIVIDE, Divide},
            {SDLK_NUMLOCKCLEAR, NumLock}, {SDLK_SCROLLLOCK, Scroll},
        };
        // Listed one by one because SDL numbers the keypad from 1 to 9 and then 0, so SDLK_KP_0 +
        // i would not reach the other digits.
        const SDL_Keycode numpad[] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                      SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};
        for (int32_t i = 0; i < 10; ++i) {
            keys[numpad[i]] = Numpad0 + i;
            // The top-row digits and the letters are consecutive character codes in SDL, so plain
            // addition works: SDLK_0 + 5 gives Digit0 + 5.
            keys[SDLK_0 + i] = Digit0 + i;
        }
        for (int32_t i = 0; i < 26; ++i) keys[SDLK_a + i] = LetterA + i;
        // SDL's codes for F1 to F12 and for F13 to F24 are two separate runs, hence a list here
        // too.
        const SDL_Keycode functionKeys[] = {
            SDLK_F1,  SDLK_F2,  SDLK_F3,  SDLK_F4,  SDLK_F5,  SDLK_F6,  SDLK_F7,  SDLK_F8,
            SDLK_F9,  SDLK_F10, SDLK_F11, SDLK_F12, SDLK_F13, SDLK_F14, SDLK_F15, SDLK_F16,
            SDLK_F17, SDLK_F18, SDLK_F19, SDLK_F20, SDLK_F21, SDLK_F22, SDLK_F23, SDLK_F24};
        for (int32_t i = 0; i < 24; ++i) keys[functionKeys[i]] = F1 + i;
        return keys;
    }();
    return table;
}

// Letters and digits by position, for layouts whose keys carry no Latin symbol (Cyrillic).
int32_t virtualKeyOfPosition(int32_t scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return VirtualKey::LetterA + (scancode - SDL_SCANCODE_A);
    // The scancode of 0 comes after that of 9, so 0 needs its own test. SDL_SCANCODE_3 gives
    // Digit0 + 1 + 2, the code of digit 3.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return VirtualKey::Digit0 + 1 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return VirtualKey::Digit0;
    return 0;
}

}  // namespace

int32_t virtualKeyOf(int32_t sdlKeycode, int32_t sdlScancode) {
    // The symbol wins over the position: on a French layout the key that types A gives LetterA
    // although it sits where Q is on a US board, while the unshifted & key is not in the table and
    // becomes digit 1 by position.
    auto found = keyTable().find(sdlKeycode);
    if (found != keyTable().end()) return found->second;
    return virtualKeyOfPosition(sdlScancode);
}

int32_t sidedVirtualKeyOf(int32_t sdlKeycode) {
    switch (sdlKeycode) {
        case SDLK_LSHIFT: return VirtualKey::LShift;
        case SDLK_RSHIFT: return VirtualKey::RShift;
        case SDLK_LCTRL: return VirtualKey::LControl;
        case SDLK_RCTRL: return VirtualKey::RControl;
        case SDLK_LALT: return VirtualKey::LMenu;
        case SDLK_RALT: return VirtualKey::RMenu;
        default: return 0;
    }
}

}  // namespace Platform
