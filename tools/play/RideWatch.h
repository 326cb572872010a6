#pragma once

#include "core/base/Event.h"
#include "core/base/RCObject.h"
#include "core/base/Vector2.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Car;
class ScriptedPlay;

// The player's car body's touches, counted by what it touched: a touch of one kind is a new
// contact when it comes at least apart seconds of game time after the last touch of that kind.
class BodyContacts : public Base::RCObject {
public:
    // Walls are the level's faces standing up, kerbs its kerb faces, ground its faces lying down
    // and its road (the body bottoming out); props are the props' faces and the other shapes,
    // fixed or loose; traffic its cars.
    enum Kind : int32_t { wall, kerb, ground, prop, traffic, kinds };
    static constexpr float apart = 0.5f;  // s
    static const char* nameOf(Kind kind);

    // A new contact: its kind and what was touched (a material's name, or "loose prop").
    struct Contact {
        Kind kind;
        std::string what;
    };

    explicit BodyContacts(const ScriptedPlay& play) : play_(play) {}
    // Hears the car's body until stop.
    void listen(Car& car);
    void stop();

    std::array<int32_t, kinds> counts{};
    std::function<void(const Contact&)> onContact;

private:
    void onTouch(Base::RCRef<Base::Event>& event);

    const ScriptedPlay& play_;
    Car* car_ = nullptr;
    std::array<std::optional<double>, kinds> lastTouch_{};
};

// The stop lines the player's car crosses with its centre going forwards, each with the state of
// the light that guards it at the crossing, and the game's calls of a red light: its caption, or
// its fine when the police see the breach (the fine window then comes in the caption's place). A
// call belongs to a crossing when it comes within near seconds of it.
class CrossingWatch {
public:
    static constexpr float near = 1.5f;  // s

    struct Crossing {
        double time = 0;  // s of game time
        std::string line;
        // The light's phase state by name ("green", "yellow", ...) and whether the rules count it
        // as red (its controller is in another phase), as the centre crosses; and its state when
        // the car first touched the line as the rules see it (its half length before the centre).
        std::string light;
        bool red = false;
        std::string lightAtTouch;
        bool redAtTouch = false;
        float speed = 0;  // km/h
        bool captioned = false;
        bool fined = false;
    };

    // After every frame.
    void afterFrame(const ScriptedPlay& play);

    std::vector<Crossing> crossings;
    // The game time of each red-light caption and of each red-light fine.
    std::vector<double> captions, fines;
    // Told of each crossing when it is made, of each caption and of each red-light fine.
    std::function<void(const Crossing&)> onCrossing;
    std::function<void(double time)> onCaption, onFine;

private:
    std::optional<Vector2> last_;
    bool fineUp_ = false;
    // The stop lines the rules' agent touches, by name, with their light then: name and red.
    std::map<std::string, std::pair<std::string, bool>> touched_;
};
