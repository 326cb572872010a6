#pragma once

#include "app/Application.h"
#include "core/base/Vector2.h"
#include "core/res/Settings.h"
#include "support/FakeInputDevice.h"
#include "support/SampleGameFolder.h"
#include "support/TempFolder.h"
#include "support/WaitedLoads.h"
#include "tools/play/FrameClock.h"
#include "tools/play/ScriptedPlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Car;
class Game;
struct Order;

namespace GUI {
class BaseComponent;
}

namespace Platform {
class Window;
}

// The real game played headless from its first frame: a folder of its own that links to the
// sample's data (but its music, whose next track is drawn on the sound thread when the wall clock
// ends a track) and owns its settings, saves and traffic node file; the null render device (or
// OpenGL) at 1024x768, OpenAL's null output, scripted keys and mouse, 1/60 s frames, a tick count that the
// frames move (the movies and the seeds taken from it go as the frames go, whatever the
// machine's speed), each pack the world requests read before the frame goes on (the level's
// detail, its kerbs among it, is there whatever the loader's pace) and a seeded random
// generator. The steps are the scripted player's, each failure a test's assertion.
class GameHarness {
public:
    static constexpr float frameTime = ScriptedPlay::frameTime;

    // What a test changes in the game's folder before the game reads its settings.
    using FolderChange = std::function<void(const std::filesystem::path& folder)>;

    // The null device draws nothing; OpenGL draws on a hidden window of the game's size, and
    // where no window can be made the test is skipped and the game runs on the null device.
    enum class Device { null, gl };

    explicit GameHarness(unsigned seed = 1, const FolderChange& change = {},
                         Device device = Device::null);
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    Application& application() { return *application_; }
    Game& game() const;
    // The player's car; null while none is bound.
    Car* car() const;
    int32_t state() const;
    // The name of the screen up, "-" for none.
    std::string screen() const;
    // The folder the game runs in.
    const TempFolder& folder() const { return folder_; }

    // Frames of 1/60 s.
    void frames(int32_t count = 1);
    // One press of the action's first key, seen by the next frame.
    void press(const std::string& action);
    // Holds the action's first key down, or lets it go.
    void hold(const std::string& action, bool down);
    // Moves the mouse to the middle of the component at path ("3", "repair/more") under the
    // screen's root and clicks it with the left button, then runs one frame. Fails when the
    // screen is not up or the component is missing or hidden.
    testing::AssertionResult click(const std::string& screen, const std::string& path);
    // The same for a component that has no name, such as a window's child.
    testing::AssertionResult click(GUI::BaseComponent* target);
    // Frames until the condition holds; fails after that many seconds of game time naming the
    // frame, the state and the screen.
    testing::AssertionResult runUntil(const std::function<bool()>& condition, float seconds,
                                      const std::string& what = "the condition");
    // Drives the player's car through the ground-plane waypoints (x, z) with the car's own keys
    // and stops within 1.5 m of the last one, aiming further ahead the faster it goes and slowing
    // for the turns; a car held up for 2.5 s backs away for a second and tries again. The
    // traffic stands still and its cars go back to their pools, so that none stands in the way;
    // a filling station's window on the way is left without buying, a fine's or a passenger's
    // window is closed with Enter. A drive that leaves driving on its way (into the garage at its
    // entrance) ends there. Fails after that many seconds of game time, naming where the car is.
    testing::AssertionResult driveTo(const std::vector<Vector2>& waypoints, float seconds = 120);
    // Backs the car straight up that many metres and stops it.
    testing::AssertionResult backUp(float metres, float seconds = 10);
    // From driving, a tow the player can pay for: the menu's towing prompt answered yes, which
    // leaves the car in the garage.
    testing::AssertionResult towToGarage();
    // Drives beside the order's place, or each place of a group in turn.
    testing::AssertionResult driveToOrder(const Order& order, float secondsEach);

    // The road of a new game: the logo skipped, "новая" in the menu, the character chosen, the
    // intro to its end or skipped; then the garage is up.
    testing::AssertionResult startNewGame(int32_t character = 0, bool skipsIntro = false);
    // The garage's play with the current car to the first frame of driving.
    testing::AssertionResult playLevel();

    // The scripted player itself, for a step the harness does not wrap.
    ScriptedPlay& play() { return *play_; }

private:

    TempFolder folder_;
    // The process's settings before the game's own were read.
    const Settings previousSettings_ = Settings::instance();
    std::unique_ptr<SampleGameFolder> sample_;
    FakeInputDevice input_;
    std::unique_ptr<Platform::Window> window_;
    FrameClock clock_{frameTime};
    WaitedLoads loads_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<ScriptedPlay> play_;
};
