/*
 * Feeds made-up SDL events through the real queue and checks what comes out at the far end: the
 * window pumps them to the InputMap, which tells its listener and remembers triggered controls.
 * The listener's log shows both the translation and the order.
 */
#include "app/InputMap.h"
#include "core/res/Settings.h"
#include "platform/Window.h"
#include "support/RecordingControlListener.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void pushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The event starts zeroed and its last text byte is never written, so the text stays
    // terminated even when cut short.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

void pushKey(SDL_Keycode key, SDL_Scancode position) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = position;
    SDL_PushEvent(&event);
}

void pushButton(Uint32 type, Uint8 button) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    SDL_PushEvent(&event);
}

void pushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

}  // namespace

TEST(WindowInput, KeyboardAndMouseReachTheInputMapAndItsListeners) {
    Platform::Window window("input test", 320, 240, true);
    Settings settings;
    Base::VariantList escape(3);
    escape[0].setFloat(1.0f);
    escape[1].setString(std::string("VK_ESCAPE"));
    escape[2].setInt(0);
    settings.set("PC", "menuESC", escape);
    InputMap map(window.inputDevice(), settings);
    window.pumpEvents();  // whatever capturing the cursor caused

    RecordingControlListener listener;
    map.addListener(&listener);
    // Connected only after the first pump, so events from creating the window stay out of the log.
    window.setInputListener(&map);
    pushText("Жa");
    pushKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    pushMotion(10, 20);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    window.pumpEvents();
    // The map is declared after the window and so destroyed before it; the window must not keep
    // the pointer.
    window.setInputListener(nullptr);

    // The Cyrillic letter is U+0416, 1046 in decimal. The middle button leaves no entry, and the
    // right one is reported as 2 although SDL numbers it 3.
    const std::vector<std::string> expected = {"char 1046", "char 97", "char 27", "move 10,20",
                                               "down 1",    "up 1",    "down 2"};
    EXPECT_EQ(listener.log, expected);
    EXPECT_TRUE(map.wasTriggered("menuESC", false));
}
