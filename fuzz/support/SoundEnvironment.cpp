/*
 * Starts sound inside a scratch working directory; members die in reverse order, so the system
 * goes before its folder.
 */
#include "fuzz/support/SoundEnvironment.h"

#include "sound/SoundSystem.h"

#include <stdexcept>

SoundEnvironment::SoundEnvironment() {
    working_.emplace(folder_.path());
    system_ = std::make_unique<Sound::SoundSystem>();
    if (!system_->init()) throw std::runtime_error("No OpenAL output for the sound harnesses");
}

SoundEnvironment::~SoundEnvironment() = default;
