/*
 * Pins down how SDL keys and UTF-8 text become virtual-key codes and UTF-16 units, by plain calls
 * with fixed answers and nothing shared between the tests.
 */
#include "platform/KeyMapping.h"
#include "platform/TextInput.h"
#include "platform/VirtualKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(KeyMapping, SdlKeysBecomeVirtualKeys) {
    struct Case {
        SDL_Keycode key;
        SDL_Scancode position;
        int32_t code;
    };
    // Letters give their capital's code, so the keypad's 97 cannot be taken for 'a'. The right
    // Shift gives the plain Shift code, and a key without a mapping gives 0.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},
        {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_0, SDL_SCANCODE_0, '0'},
        {SDLK_KP_1, SDL_SCANCODE_KP_1, 97},
        {SDLK_UP, SDL_SCANCODE_UP, VirtualKey::Up},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VirtualKey::Escape},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VirtualKey::Return},
        {SDLK_F24, SDL_SCANCODE_F24, 0x87},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VirtualKey::Shift},
        {SDLK_LALT, SDL_SCANCODE_LALT, VirtualKey::Menu},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VirtualKey::Add},
        {0x0444, SDL_SCANCODE_A, 'A'},  // a Cyrillic layout's key at the A position
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::virtualKeyOf(c.key, c.position), c.code) << c.key;
    EXPECT_EQ(Platform::sidedVirtualKeyOf(SDLK_RCTRL), VirtualKey::RControl);
    EXPECT_EQ(Platform::sidedVirtualKeyOf(SDLK_LSHIFT), VirtualKey::LShift);
    EXPECT_EQ(Platform::sidedVirtualKeyOf(SDLK_a), 0);
}

TEST(TextInput, Utf8BecomesSixteenBitUnits) {
    EXPECT_EQ(Platform::utf16FromUtf8("a"), u"a");
    EXPECT_EQ(Platform::utf16FromUtf8("Жёлтый"), u"Жёлтый");
    EXPECT_EQ(Platform::utf16FromUtf8("\xF0\x9F\x9A\x95"), u"\U0001F695");  // a surrogate pair
    EXPECT_EQ(Platform::utf16FromUtf8(""), u"");
    // 0xFF never occurs in UTF-8 and 0xC3 lacks its continuation byte, so both are dropped while b
    // survives. The literal is split because b is a hex digit and would join the escape.
    EXPECT_EQ(Platform::utf16FromUtf8("a\xFF\xC3" "b"), u"ab");
}
