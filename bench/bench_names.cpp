// Name interning and comparison, and method lookup by name through the class registry against a
// string-keyed hash map holding the same names.
#include "core/base/ClassInfo.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Name.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Shared by the binding and both lookup benchmarks, so they all cover the same names, benchMethod0
// to benchMethod23.
constexpr int methodCount = 24;

std::string methodName(int i) {
    return "benchMethod" + std::to_string(i);
}

class BenchScripted : public Base::Object {
    BASE_OBJECT(BenchScripted)
public:
    static void bindScript(Base::ClassBinder<BenchScripted>& bind) {
        // Every name is bound to the same empty method, since the benchmarks look methods up and
        // never call them.
        for (int i = 0; i < methodCount; ++i)
            bind.method<&BenchScripted::touch>(methodName(i).c_str());
    }
    void touch(Base::VariantList*, Base::Variant*) {}
};

}  // namespace

BASE_REGISTER_CLASS(BenchScripted, "BenchScripted", void)

static void internExistingName(benchmark::State& state) {
    // Keeps the entry alive throughout the loop, so each pass finds the text already interned
    // instead of creating it.
    Base::Name held("bench-existing-name");
    for (auto _ : state) {
        Base::Name name("bench-existing-name");
        benchmark::DoNotOptimize(name.id());
    }
}
BENCHMARK(internExistingName);

static void internNewName(benchmark::State& state) {
    std::vector<std::string> texts;
    // The texts are built before timing starts, so the loop pays for interning and not for string
    // formatting. The mask below needs a power-of-two count: with 1024 texts, pass 1024 gives 1024
    // & 1023 = 0 and starts over.
    for (int i = 0; i < 1024; ++i) texts.push_back("bench-new-name-" + std::to_string(i));
    size_t i = 0;
    for (auto _ : state) {
        // Each name is released at once, so every iteration creates and frees an entry.
        Base::Name name(texts[i++ & 1023].c_str());
        benchmark::DoNotOptimize(name.id());
    }
}
BENCHMARK(internNewName);

static void compareNames(benchmark::State& state) {
    // The texts differ, so this times the unequal case.
    Base::Name a("bench-compare-a"), b("bench-compare-b");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(compareNames);

static void lookupMethodInRegistry(benchmark::State& state) {
    const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Base::Name("BenchScripted"));
    std::vector<Base::Name> names;
    // Names are interned ahead of the loop, which leaves only findMethod in the timing.
    for (int i = 0; i < methodCount; ++i) names.emplace_back(methodName(i));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(info->findMethod(names[i++ % methodCount]));
}
BENCHMARK(lookupMethodInRegistry);

static void lookupMethodInStringMap(benchmark::State& state) {
    std::unordered_map<std::string, int> methods;
    std::vector<std::string> names;
    for (int i = 0; i < methodCount; ++i) {
        names.push_back(methodName(i));
        methods[names.back()] = i;
    }
    size_t i = 0;
    // The keys are ready-made strings, so a pass builds none, but find still hashes the text and
    // compares it with the stored key. The index wraps as in the registry benchmark: pass 24 looks
    // up benchMethod0 again.
    for (auto _ : state) benchmark::DoNotOptimize(methods.find(names[i++ % methodCount]));
}
BENCHMARK(lookupMethodInStringMap);
