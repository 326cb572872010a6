#pragma once

#include "game/Game.h"
#include "ui/GameBindings.h"

#include <array>
#include <cstdint>
#include <span>

// The screens are tables of rows, one per component; the builder turns them into widgets.
namespace Screens {

// A length in pixels given as a + b W + c H of the screen's width W and height H, so that the
// tables can write a position as "W - 399" or "(W - 359) * 0.5 + 20".
struct Coord {
    float constant = 0, perWidth = 0, perHeight = 0;

    constexpr Coord() = default;
    constexpr Coord(float pixels) : constant(pixels) {}
    constexpr Coord(float c, float w, float h) : constant(c), perWidth(w), perHeight(h) {}

    constexpr float at(float width, float height) const {
        return constant + perWidth * width + perHeight * height;
    }
};

constexpr Coord operator+(Coord a, Coord b) {
    return {a.constant + b.constant, a.perWidth + b.perWidth, a.perHeight + b.perHeight};
}
constexpr Coord operator-(Coord a, Coord b) {
    return {a.constant - b.constant, a.perWidth - b.perWidth, a.perHeight - b.perHeight};
}
constexpr Coord operator*(Coord a, float k) {
    return {a.constant * k, a.perWidth * k, a.perHeight * k};
}
constexpr Coord operator*(float k, Coord a) {
    return a * k;
}

// The screen's width and height.
inline constexpr Coord W{0, 1, 0}, H{0, 0, 1};

enum class Kind { panel, image, text, button, list };

// A button's images: normal, pressed, hover, disabled.
using ButtonImages = std::array<const char*, 4>;

// The usual pair: the plain element at rest and disabled, the "_on" one pressed and under the
// mouse.
constexpr ButtonImages restAndLit(const char* plain, const char* lit) {
    return {plain, lit, lit, plain};
}

// Pressed lit; at rest, under the mouse and disabled plain.
constexpr ButtonImages litWhenPressed(const char* plain, const char* lit) {
    return {plain, lit, plain, plain};
}

// Where a screen's component goes in the game's windows.
using WindowField = GUI::BaseComponent* Game::Windows::*;

struct Row {
    Kind kind = Kind::panel;
    const char* name = nullptr;  // null: unnamed
    Coord x{}, y{}, width{}, height{};
    const char* element = nullptr;  // an image's skin element
    ButtonImages images{};          // a button's
    const char16_t* text = nullptr;  // null: no text; a list's row caption
    float textHeight = 24;
    int32_t layout = 0;  // the text run's alignment: 0 left, 1 centred, 2 right
    bool hidden = false;
    bool frontOff = false;  // not brought to the front when activated: backgrounds
    bool tiled = false;
    bool disabled = false;
    bool autoRepeat = false;  // after 0.25 s held, then every 0.05 s
    int32_t tag = 0;
    ClickHandler handler = nullptr;  // a button's clicks; a list's row clicks
    bool portraitHover = false;      // mouse-overs to Game::onCharacterHover
    WindowField window = nullptr;
    std::span<const Row> children{};
};

// The screens in the order they are built; each root bears its screen's name.
std::span<const Row> menuScreens();
std::span<const Row> drivingScreens();

}  // namespace Screens
