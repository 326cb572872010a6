#pragma once

#include "app/FrameTimer.h"
#include "core/base/Vector2.h"
#include "tools/play/SteeringHand.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

class Application;
class Car;
class FrameClock;
class Game;
struct Order;

namespace GUI {
class BaseComponent;
}

// How a scripted step ended: done, or why not.
class PlayResult {
public:
    static PlayResult done() { return PlayResult(""); }
    static PlayResult failed(std::string why) { return PlayResult(std::move(why)); }

    explicit operator bool() const { return why_.empty(); }
    const std::string& why() const { return why_; }

private:
    explicit PlayResult(std::string why) : why_(std::move(why)) {}
    std::string why_;
};

// A player of the real game by script, in 1/60 s frames or in real time: keys held and pressed by
// the game's own bindings, clicks on the screens' components, and drives along ground-plane
// waypoints. The keys are those of the input device the application reads.
class ScriptedPlay {
public:
    static constexpr float frameTime = 1.0f / 60;

    // With a clock, each frame moves it on by a frame; without, the movies play by the wall
    // clock and their frames are paced as a screen's would be.
    ScriptedPlay(Application& application, std::set<int32_t>& keysDown,
                 FrameClock* clock = nullptr)
        : application_(application), keysDown_(keysDown), clock_(clock) {}

    Game& game() const;
    // The player's car; null while none is bound.
    Car* car() const;
    int32_t state() const;
    // The name of the screen up, "-" for none.
    std::string screen() const;
    // Where the game stands, for a failure's text: frame, state and screen.
    std::string where() const;

    // Frames of 1/60 s, or in real time of the wall-clock time since the last frame.
    void frames(int32_t count = 1);
    // The time the last frame moved the game on, in seconds.
    float lastFrameSeconds() const { return lastFrameSeconds_; }
    // One press of the action's first key, seen by the next frame.
    PlayResult press(const std::string& action);
    // Holds the action's first key down, or lets it go.
    PlayResult hold(const std::string& action, bool down);
    // Whether the action's first key is held down.
    bool held(const std::string& action) const;
    // The component at path ("3", "repair/more") under the named screen's root; null when the
    // screen or the component is missing.
    GUI::BaseComponent* component(const std::string& screen, const std::string& path) const;
    // Moves the mouse to the middle of the component at path under the screen's root and clicks
    // it with the left button, then runs one frame. Fails when the screen is not up or the
    // component is missing or hidden.
    PlayResult click(const std::string& screen, const std::string& path);
    // The same for a component that has no name, such as a window's child.
    PlayResult click(GUI::BaseComponent* target);
    // Frames until the condition holds; fails after that many seconds of game time.
    PlayResult runUntil(const std::function<bool()>& condition, float seconds,
                        const std::string& what = "the condition");
    // Drives the player's car through the ground-plane waypoints (x, z) with the car's own keys
    // and stops within 1.5 m of the last one, aiming further ahead the faster it goes and slowing
    // for the turns; a car held up for 2.5 s backs away for a second and tries again. The
    // traffic stands still and its cars go back to their pools, so that none stands in the way;
    // a filling station's window on the way is left without buying, a fine's or a passenger's
    // window is closed with Enter. A drive that leaves driving on its way (into the garage at its
    // entrance) ends there. Fails after that many seconds of game time, naming where the car is.
    // With keepsTraffic the traffic runs on and the car stops behind its cars and at red signals,
    // unless runsRedLights. With steersByHolds the steering keys are held as a player's hand
    // holds them (SteeringHand) rather than chosen afresh each frame, and it slows before corners
    // and yields to traffic crossing or turning across its way.
    PlayResult driveTo(const std::vector<Vector2>& waypoints, float seconds = 120);
    // Backs the car straight up that many metres with the brake, which selects reverse at a
    // standstill, and stops it with the throttle. Fails after that many seconds of game time.
    PlayResult backUp(float metres, float seconds = 10);
    // Ground-plane waypoints along the traffic's lanes from the car, as it heads, to a lane point
    // within reach of the target, keeping clear of the garage's entrance on the way unless the
    // target is there. Empty when no lane leads there or there is no car or traffic.
    std::vector<Vector2> laneRoute(const Vector2& target, float reach = 5) const;
    // The way to a stop on the road beside a place on the pavement: along the lanes to a lane
    // point within 25 m of it, then on to the lane's point level with it moved towards the place
    // until nearest metres from it (5 m is inside the radius a passenger gets out in), but by no
    // more than farthestMove, through a point 8 m short of that, so that the car stops along the
    // lane. Empty when no lane leads there.
    std::vector<Vector2> wayBeside(const Vector2& place, float nearest = 5,
                                   float farthestMove = std::numeric_limits<float>::max()) const;
    // Drives beside the order's place, or beside each place of a group in turn, each drive
    // failing after that many seconds of game time.
    PlayResult driveToOrder(const Order& order, float secondsEach);
    // Stands the traffic still, stops the music (which draws its next track from the game's
    // generator on the sound thread) and seeds the generator, so that the next order is drawn
    // from the seed alone.
    void drawOrdersFrom(unsigned seed);

    // The road of a new game: the logo skipped, "новая" in the menu, the character chosen, the
    // intro to its end or skipped (a movie runs by the tick count, not by game time);
    // then the garage is up.
    PlayResult startNewGame(int32_t character = 0, bool skipsIntro = false);
    // The garage's play with the current car to the first frame of driving.
    PlayResult playLevel();

    // Set, driveTo leaves the traffic running and stops behind its cars and at red signals.
    bool keepsTraffic = false;
    // Set with keepsTraffic, driveTo goes on through red signals (still stopping behind cars).
    bool runsRedLights = false;
    // Set, each frame moves the game on by the wall-clock time since the last, clamped as the
    // game's own loop clamps it (FrameTimer), and the game's time limits are of that time.
    bool realTime = false;
    // Set, driveTo steers with a player's hand on the keys.
    bool steersByHolds = false;
    // Called after each press of a steering key is let go, when steersByHolds.
    std::function<void(const SteeringHand::Press&)> afterPress;
    // Seconds the game has been moved on by the frames run so far.
    double playedSeconds = 0;
    // Called after every frame with the milliseconds the frame's update took.
    std::function<void(double milliseconds)> afterFrame;
    // Frames run so far.
    int64_t frameCount = 0;

private:
    // The first key bound to the action; -1 for none.
    int32_t keyOf(const std::string& action) const;

    Application& application_;
    std::set<int32_t>& keysDown_;
    FrameClock* clock_;
    FrameTimer timer_;
    float lastFrameSeconds_ = frameTime;
};
