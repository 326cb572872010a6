/*
 * Sets up a whole game in a temporary folder, lets a scripted player run it, and puts the
 * process-wide state back afterwards. The constructor prepares the folder, settings and graphics
 * factory before it builds the application, then the player on top of it; the destructor undoes
 * this from the player down. The step methods forward to the player and turn its results into test
 * assertions.
 */
#include "support/GameHarness.h"

#include "core/base/Errors.h"
#include "core/base/Random.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/Window.h"
#include "render/RENDER.h"
#include "tools/play/QuietNullGraphics.h"
#include "traffic/TrafficSharedState.h"

#include <filesystem>

namespace {

// A folder of links to the sample's data, with a settings file and a save folder of its own.
// The music is left out: at the end of each track it draws the next from the game's generator
// on the sound thread, at a moment the wall clock sets.
std::filesystem::path gameFolder(const TempFolder& into) {
    // The second argument names what is not linked.
    const std::filesystem::path folder = linkedSampleFolder(into, {"music"});
    std::filesystem::create_directory(folder / "save");
    return folder;
}

// A hidden window of the harness's display size for OpenGL to draw on; none, with the test
// skipped, where none can be made.
std::unique_ptr<Platform::Window> hiddenWindow() {
    // The size must stay equal to the display width and height the constructor sets.
    try {
        return std::make_unique<Platform::Window>("GameHarness", 1024, 768, true);
    } catch (const Base::Errors::Simple& error) {
        // GTEST_SKIP returns from the function it stands in.
        [&error] { GTEST_SKIP() << "no window: " << error.what(); }();
        // The null window makes the constructor fall back to the null graphics, so the harness is
        // still fully built in a skipped test.
        return nullptr;
    }
}

// Carries the player's reason into the failure message, so the test log shows why a step failed.
testing::AssertionResult asserted(const PlayResult& result) {
    if (result) return testing::AssertionSuccess();
    return testing::AssertionFailure() << result.why();
}

}  // namespace

// The order matters: the game's global state is reset and the generator seeded before anything can
// draw from it, and the folder exists before its files are read.
GameHarness::GameHarness(unsigned seed, const FolderChange& change, Device device) {
    GameProcess::reset();
    PlayerStats::reset();
    Base::srand(seed);
    sample_ = std::make_unique<SampleGameFolder>(gameFolder(folder_));
    // Runs before the settings are read, so a settings file the test writes here takes effect,
    // except for the values forced below.
    if (change) change(folder_ / "");
    Settings& settings = Settings::instance();
    // Replaces the process's settings as a whole; previousSettings_ took its copy during member
    // initialization, before this body ran.
    settings = Settings("settings.bin");
    settings.set("display", "width", {Base::intValue(1024)});
    settings.set("display", "height", {Base::intValue(768)});
    settings.set("sound", "enabled", {Base::intValue(1)});
    TrafficSharedState::instance().nodeFileName = folder_ / "trafficNodes.cfg";
    if (device == Device::gl) window_ = hiddenWindow();
    // Tests the window rather than the requested device, which covers both the null device and a
    // window that could not be made.
    RENDER::setSystemFactory(window_ ? Platform::createGLGraphicsSystem : quietNullGraphics);
    application_ = std::make_unique<Application>(window_.get(), &input_);
    EntityMng::instance()->setResourceMgr(&loads_);
    play_ = std::make_unique<ScriptedPlay>(*application_, input_.keysDown, &clock_);
}

// The player goes first because it holds a reference to the application, and the window outlasts
// the application that was given its pointer. The settings are put back only after the application
// has ended, so nothing it changes on the way out survives into the next test.
GameHarness::~GameHarness() {
    play_.reset();
    application_->terminate();
    application_.reset();
    RENDER::setSystemFactory(nullptr);
    window_.reset();
    Settings::instance() = previousSettings_;
    sample_.reset();
    GameProcess::reset();
    PlayerStats::reset();
}

Game& GameHarness::game() const {
    return play_->game();
}

Car* GameHarness::car() const {
    return play_->car();
}

int32_t GameHarness::state() const {
    return play_->state();
}

std::string GameHarness::screen() const {
    return play_->screen();
}

void GameHarness::frames(int32_t count) {
    play_->frames(count);
}

// Returns nothing, so a failure is recorded and the test goes on; hold does the same, while the
// steps below hand their result to the caller to assert.
void GameHarness::press(const std::string& action) {
    EXPECT_TRUE(asserted(play_->press(action)));
}

void GameHarness::hold(const std::string& action, bool down) {
    EXPECT_TRUE(asserted(play_->hold(action, down)));
}

testing::AssertionResult GameHarness::click(const std::string& screen, const std::string& path) {
    return asserted(play_->click(screen, path));
}

testing::AssertionResult GameHarness::click(GUI::BaseComponent* target) {
    return asserted(play_->click(target));
}

testing::AssertionResult GameHarness::runUntil(const std::function<bool()>& condition,
                                               float seconds, const std::string& what) {
    return asserted(play_->runUntil(condition, seconds, what));
}

testing::AssertionResult GameHarness::driveTo(const std::vector<Vector2>& waypoints,
                                              float seconds) {
    return asserted(play_->driveTo(waypoints, seconds));
}

testing::AssertionResult GameHarness::backUp(float metres, float seconds) {
    return asserted(play_->backUp(metres, seconds));
}

// Sets the money to 1000 rather than adding to it, so whatever the player had is lost. The prompt
// gets one second of game time, 60 frames, to appear; if it does not, that failure is returned and
// nothing is clicked.
testing::AssertionResult GameHarness::towToGarage() {
    PlayerStats::instance().money = 1000;
    press("menuESC");
    if (testing::AssertionResult prompt =
            runUntil([&] { return state() == EvacuationPrompt; }, 1, "the towing prompt");
        !prompt)
        return prompt;
    return click("evacuator", "yes");
}

testing::AssertionResult GameHarness::driveToOrder(const Order& order, float secondsEach) {
    return asserted(play_->driveToOrder(order, secondsEach));
}

testing::AssertionResult GameHarness::startNewGame(int32_t character, bool skipsIntro) {
    return asserted(play_->startNewGame(character, skipsIntro));
}

testing::AssertionResult GameHarness::playLevel() {
    return asserted(play_->playLevel());
}
