#pragma once

#include "fuzz/support/ScratchFolder.h"

#include <memory>
#include <optional>
#include <string>

namespace Sound {
class SoundSystem;
}

// A sound system on OpenAL's output (the null output under the fuzz runner and the tests),
// started in a scratch game folder that is the working directory while the environment lives.
class SoundEnvironment {
public:
    SoundEnvironment();
    ~SoundEnvironment();
    SoundEnvironment(const SoundEnvironment&) = delete;
    SoundEnvironment& operator=(const SoundEnvironment&) = delete;

    Sound::SoundSystem& system() const { return *system_; }

private:
    ScratchFolder folder_;
    std::optional<WorkingFolder> working_;
    std::unique_ptr<Sound::SoundSystem> system_;
};
