// Settings lookup by section and key name, as subsystems do when they start and load data.
#include "core/res/Settings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About the size of a real store: the engine's sections and two input-binding sections.
Settings benchStore() {
    Settings settings;
    Base::Variant value;
    value.setInt(1);
    for (const char* section : {"system", "display", "detail", "physics", "sound"})
        for (int i = 0; i < 8; ++i) settings.set(section, "key" + std::to_string(i), {value});
    for (const char* section : {"PC_keyboard", "PC_joystick"})
        for (int i = 0; i < 40; ++i) settings.set(section, "binding" + std::to_string(i), {value});
    settings.set("display", "width", {value});
    return settings;
}

}  // namespace

static void getExistingKey(benchmark::State& state) {
    Settings settings = benchStore();
    for (auto _ : state) benchmark::DoNotOptimize(&settings.get("width", "display"));
}
BENCHMARK(getExistingKey);

static void getMissingKey(benchmark::State& state) {
    Settings settings = benchStore();
    for (auto _ : state) benchmark::DoNotOptimize(&settings.get("height", "display"));
}
BENCHMARK(getMissingKey);

static void getIntOfExistingKey(benchmark::State& state) {
    Settings settings = benchStore();
    for (auto _ : state) benchmark::DoNotOptimize(settings.getInt("display", "width"));
}
BENCHMARK(getIntOfExistingKey);
