// The render device's fixed costs: an empty frame on OpenGL, and one draw on the null device.
#include "core/base/Errors.h"
#include "platform/GLGraphicsSystem.h"
#include "platform/NullGraphics.h"
#include "platform/Window.h"
#include "render/RENDER.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// Frame start (clear of target and depth), end of scene and present at 1024 x 768, no vsync.
static void emptyFrameOnGL(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::unique_ptr<Platform::Window> window;
    RENDER* render = nullptr;
    try {
        window = std::make_unique<Platform::Window>("bench", 1024, 768, true);
        RENDER::setSystemFactory(Platform::createGLGraphicsSystem);
        render = RENDER::instance();
        render->createDevice(1024, 768, true, true, window.get());
    } catch (const Base::Errors::Simple& error) {
        state.SkipWithError(error.what());
        RENDER::destroyInstance();
        return;
    }
    for (auto _ : state) {
        render->beginFrame();
        render->endFrame();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    render->releaseDevice();
    RENDER::destroyInstance();
    RENDER::setSystemFactory(nullptr);
}
BENCHMARK(emptyFrameOnGL)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What recording costs per draw: the draw call through the render device, recorded as text.
static void drawOnNullDevice(benchmark::State& state) {
    RENDER::setSystemFactory(nullptr);
    RENDER* render = RENDER::instance();
    render->createDevice(1024, 768, true, true, nullptr);
    auto* device = static_cast<Platform::NullDevice*>(render->device());
    render->setVertexStride(12);
    const float vertices[9] = {};
    int64_t draws = 0;
    for (auto _ : state) {
        render->drawUP(0, 1, vertices);
        // Keep the record from growing without bound.
        if (++draws % 4096 == 0) device->clearCalls();
    }
    render->releaseDevice();
    RENDER::destroyInstance();
}
BENCHMARK(drawOnNullDevice);
