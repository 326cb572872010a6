// The city frame as the game draws it at 1024 x 768 on OpenGL (llvmpipe in CI), beside a bare
// loop that replays the device calls recorded from one such frame: the gap is the engine's own
// cost per frame.
#include "RecordingDevice.h"
#include "SideBySide.h"
#include "app/Application.h"
#include "car/CarCamera.h"
#include "core/base/Errors.h"
#include "core/base/Variant.h"
#include "core/entity/EntityMng.h"
#include "core/res/ResourceMgr.h"
#include "core/res/Settings.h"
#include "game/Game.h"
#include "game/Level.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/Window.h"
#include "render/ISceneEffectHDR.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "ui/GameInterface.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <filesystem>
#include <memory>

namespace {

constexpr int32_t width = 1024, height = 768;
constexpr float frameTime = 1.0f / 60.0f;

void setSetting(const char* section, const char* key, Base::Variant value) {
    Settings::instance().set(section, key, Base::VariantList{std::move(value)});
}

void useGlowAtBenchSize() {
    setSetting("display", "width", Base::intValue(width));
    setSetting("display", "height", Base::intValue(height));
    setSetting("display", "glow", Base::boolValue(true));
}

// A copy of a game folder, the sample's unless told, as the working directory, so that the
// settings the engine writes back on exit land in the copy.
class GameFolderCopy {
public:
    explicit GameFolderCopy(const char* source = SAMPLE_GAME_FOLDER) {
        std::filesystem::copy(source, folder_,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(folder_);
    }
    ~GameFolderCopy() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path previous_ = std::filesystem::current_path();
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("bench_scene_" + std::to_string(getpid()));
};

// The game starts at its menus: its first frame makes the world and the car's camera, and the
// level is then started as the garage's play starts it, the logo skipped, its packs loaded.
void startCity(Application& application) {
    application.update(frameTime);
    if (Game* game = Game::instance()) {
        if (game->gameInterface) game->gameInterface->playVideo(nullptr);
        game->state = LevelLoading;
    }
    application.update(frameTime);
    ResourceMgr::instance().waitAll("");
}

// Takes the shadows from the scenes in the lists now. A traffic car that comes into the lists later
// brings a shadow of its own: frames meant to be drawn without shadows take them away before each
// frame.
void dropShadows() {
    for (const DrawList& list : SceneMgr::instance()->mainLists())
        for (const DrawElement& element : list.elements) element.desc->shadow = nullptr;
}

}  // namespace

static void cityFrameBesideReplay(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    GameFolderCopy folder;
    setSetting("display", "width", Base::intValue(width));
    setSetting("display", "height", Base::intValue(height));
    std::unique_ptr<Platform::Window> window;
    std::unique_ptr<Application> application;
    try {
        window = std::make_unique<Platform::Window>("bench_scene", width, height, true);
        RENDER::setSystemFactory([](Platform::Window* shown) {
            return std::make_unique<RecordingSystem>(Platform::createGLGraphicsSystem(shown));
        });
        application = std::make_unique<Application>(window.get());
    } catch (const Base::Errors::Simple& error) {
        state.SkipWithError(error.what());
        RENDER::setSystemFactory(nullptr);
        return;
    }
    auto& device = dynamic_cast<RecordingDevice&>(*RENDER::instance()->device());
    // Once the level is loaded, a few frames settle the caches.
    startCity(*application);
    for (int i = 0; i < 5; ++i) application->update(frameTime);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point framesStart = Clock::now();
    for (auto _ : state) application->update(frameTime);
    const std::chrono::duration<double> framesTime = Clock::now() - framesStart;

    device.record(true);
    application->update(frameTime);
    device.record(false);
    const Clock::time_point replayStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) device.replay();
    const std::chrono::duration<double> replayTime = Clock::now() - replayStart;

    const double frames = double(state.iterations());
    state.counters["frames/s"] = frames / framesTime.count();
    state.counters["bare frames/s"] = frames / replayTime.count();
    state.counters["device calls"] = double(device.recordedCalls());
    // The frame's rate over the bare loop's: 1 when the engine costs nothing beside its calls.
    state.counters["ratio"] = replayTime.count() / framesTime.count();

    application->terminate();
    application.reset();
    RENDER::setSystemFactory(nullptr);
}
BENCHMARK(cityFrameBesideReplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);

// The game on GL in a copy of the sample folder with the settings it was given, its level loaded
// and a few frames drawn; null (the benchmark skipped) without a GL device.
struct RunningCity {
    RunningCity(benchmark::State& state) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        try {
            window = std::make_unique<Platform::Window>("bench_scene", width, height, true);
            RENDER::setSystemFactory(Platform::createGLGraphicsSystem);
            application = std::make_unique<Application>(window.get());
        } catch (const Base::Errors::Simple& error) {
            state.SkipWithError(error.what());
            return;
        }
        startCity(*application);
        for (int i = 0; i < 5; ++i) application->update(frameTime);
    }
    ~RunningCity() {
        if (application) application->terminate();
        application.reset();
        RENDER::setSystemFactory(nullptr);
    }

    // Seconds for that many frames.
    double framesTime(benchmark::IterationCount frames) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point start = Clock::now();
        for (benchmark::IterationCount i = 0; i < frames; ++i) application->update(frameTime);
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    // The time of that many frames, each after an untimed step.
    template <class Step>
    Seconds framesTimeEachAfter(benchmark::IterationCount frames, Step&& before) {
        Seconds taken;
        for (benchmark::IterationCount i = 0; i < frames; ++i) {
            before();
            const Seconds start = Seconds::now();
            application->update(frameTime);
            taken += Seconds::now() - start;
        }
        return taken;
    }

    std::unique_ptr<Platform::Window> window;
    std::unique_ptr<Application> application;
};

// The same city frame at each hardware level, side by side: 0 fixed function, 1 shader model 1,
// 2 shader model 2.
static void cityFrameAtLevel(benchmark::State& state) {
    const char* const levels[] = {"FFP", "SM1", "SM2"};
    const char* caps = levels[state.range(0)];
    state.SetLabel(caps);
    GameFolderCopy folder;
    const std::string previousCaps = Settings::instance().getString("display", "CAPS");
    setSetting("display", "width", Base::intValue(width));
    setSetting("display", "height", Base::intValue(height));
    setSetting("display", "CAPS", Base::stringValue(caps));
    {
        RunningCity city(state);
        if (city.application) {
            double seconds = 0;
            for (auto _ : state) seconds += city.framesTime(1);
            state.counters["frames/s"] = double(state.iterations()) / seconds;
        }
    }
    setSetting("display", "CAPS", Base::stringValue(previousCaps));
}
BENCHMARK(cityFrameAtLevel)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(60);

// The city frame with the glow and the car's shadow, then the same frames without them: the post
// effect taken out and the shadows dropped.
static void cityFrameWithGlowAndShadow(benchmark::State& state) {
    GameFolderCopy folder;
    useGlowAtBenchSize();
    RunningCity city(state);
    if (!city.application) return;
    const Seconds withStart = Seconds::now();
    for (auto _ : state) city.framesTime(1);
    const Seconds with = Seconds::now() - withStart;

    SceneMgr::instance()->removeEffect(Base::Name("SceneEffectHDR"));
    dropShadows();
    city.framesTime(1);
    const Seconds without = city.framesTimeEachAfter(state.iterations(), dropShadows);

    const double frames = double(state.iterations());
    state.counters["frames/s"] = frames / with.wall;
    state.counters["plain frames/s"] = frames / without.wall;
    // What the glow and the shadow leave of the plain frame rate.
    reportRatio(state, without, with);
}
BENCHMARK(cityFrameWithGlowAndShadow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);

namespace {

// Unbinds the car's camera and puts it 70 m above the level's start, looking along the start's
// street and 25 degrees down; false, the benchmark skipped, without a start or a car camera.
bool viewOverTheRoofs(benchmark::State& state) {
    const Base::RCRef<Level> level = Level::live();
    const Base::RCRef<Node::ITransform> start = level ? level->findLocator("start") : nullptr;
    const auto camera = Base::dynamicRefCast<CarCamera>(
        HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\Camera"))));
    if (!start || !camera) {
        state.SkipWithError("no start place or car camera");
        return false;
    }
    // Unbound, the camera stays where it is put.
    Base::VariantList nothing(1);
    Base::Variant result;
    camera->callMethod(Base::Name("bind"), &nothing, &result);
    ::Transform view = start->getTransform(Node::SpaceWorld);
    const Vector3 ahead = view.matrix.row(2);
    const float down = 25 * float(M_PI) / 180;
    view.translation.y += 70;
    view.matrix.setRow(1, Vector3{0, std::cos(down), 0} + ahead * std::sin(down));
    view.matrix.setRow(2, Vector3{0, -std::sin(down), 0} + ahead * std::cos(down));
    camera->matrix = view.toMatrix4();
    return true;
}

}  // namespace

// The city frame at shader model 2 with the glow and the shadows, on the grown sample plan beside
// the same frame on the small plan: from behind the car at its start, and (argument 1) from over
// the roofs. The goal is a grown city at no less than 0.8 of the small one's frame rate.
static void grownCityBesideSmall(benchmark::State& state) {
    const bool overRoofs = state.range(0) == 1;
    state.SetLabel(overRoofs ? "over the roofs" : "at the start");
    const auto setUp = [&](RunningCity& city) {
        if (!city.application || (overRoofs && !viewOverTheRoofs(state))) return false;
        city.framesTime(5);
        return true;
    };
    const auto useSettings = [] {
        useGlowAtBenchSize();
        setSetting("display", "CAPS", Base::stringValue("SM2"));
    };
    Seconds grown, small;
    {
        GameFolderCopy folder(SAMPLE_GAME_FOLDER);
        useSettings();
        RunningCity city(state);
        if (!setUp(city)) return;
        const Seconds start = Seconds::now();
        for (auto _ : state) city.framesTime(1);
        grown = Seconds::now() - start;
    }
    {
        GameFolderCopy folder(SMALL_GAME_FOLDER);
        useSettings();
        RunningCity city(state);
        if (!setUp(city)) return;
        const Seconds start = Seconds::now();
        city.framesTime(state.iterations());
        small = Seconds::now() - start;
    }
    const double frames = double(state.iterations());
    state.counters["frames/s"] = frames / grown.wall;
    state.counters["small frames/s"] = frames / small.wall;
    // The grown city's frame rate over the small one's.
    reportRatio(state, small, grown);
    state.counters["CPU ms"] = 1000 * grown.processor / frames;
    state.counters["small CPU ms"] = 1000 * small.processor / frames;
}
BENCHMARK(grownCityBesideSmall)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(120);

// Where the glow and shadow frame's time goes: the same city frames as each part of the post
// effect and then the shadows are taken away in turn, in milliseconds a frame (clock and
// processor).
static void cityFramePartsTakenAway(benchmark::State& state) {
    GameFolderCopy folder;
    useGlowAtBenchSize();
    RunningCity city(state);
    if (!city.application) return;
    SceneMgr& scenes = *SceneMgr::instance();
    const auto effect =
        Base::dynamicRefCast<ISceneEffectHDR>(scenes.findEffect(Base::Name("SceneEffectHDR")));
    if (!effect) {
        state.SkipWithError("no HDR effect at shader model 2");
        return;
    }
    bool shadows = true;
    const auto timeFrames = [&](const char* name) {
        city.framesTime(1);
        const Seconds taken = city.framesTimeEachAfter(state.iterations(), [&shadows] {
            if (!shadows) dropShadows();
        });
        const double frames = double(state.iterations());
        state.counters[std::string(name) + " ms"] = 1000 * taken.wall / frames;
        state.counters[std::string(name) + " CPU ms"] = 1000 * taken.processor / frames;
    };
    for (auto _ : state) city.framesTime(1);
    timeFrames("1 all");
    effect->setGlow(false);
    timeFrames("2 no glow");
    effect->setAdaptive(false);
    timeFrames("3 no exposure");
    scenes.removeEffect(Base::Name("SceneEffectHDR"));
    timeFrames("4 no effect");
    shadows = false;
    timeFrames("5 no shadow");
}
BENCHMARK(cityFramePartsTakenAway)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);
