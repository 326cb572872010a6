#pragma once

#include <memory>

// The set-up a harness runs its inputs in. A fuzzing program does nothing else, so it makes the
// set-up at its first input and keeps it (never torn down: the process ends with it). The test
// program replays inputs among other tests, so there each input gets a set-up of its own, torn
// down after it.
template <class Environment>
class HarnessEnvironment {
public:
    HarnessEnvironment() {
#if defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
        static Environment* kept = new Environment;
        environment_ = kept;
#else
        owned_ = std::make_unique<Environment>();
        environment_ = owned_.get();
#endif
    }

    Environment& operator*() const { return *environment_; }
    Environment* operator->() const { return environment_; }

private:
    std::unique_ptr<Environment> owned_;
    Environment* environment_ = nullptr;
};
