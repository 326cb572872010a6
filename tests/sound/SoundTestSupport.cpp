/*
 * Gives each test its own folder and sound system, and reads OpenAL properties straight from a
 * source's handle. SetUp enters the folder before it creates the system, so relative paths such as
 * "sounds/tone.wav" lead into it, and TearDown undoes the steps in reverse.
 */
#include "sound/SoundTestSupport.h"

#include "sound/SoundLock.h"

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace SoundTesting {

void SoundTest::SetUp() {
    static int folderCount = 0;
    previousFolder_ = std::filesystem::current_path();
    // The process id keeps parallel test runs apart, the counter the tests within one run.
    folder_ = std::filesystem::temp_directory_path() /
              ("sound_test_" + std::to_string(getpid()) + "_" + std::to_string(++folderCount));
    std::filesystem::create_directories(folder_ / "sounds");
    std::filesystem::current_path(folder_);
    system = std::make_unique<Sound::SoundSystem>();
    ASSERT_TRUE(system->init()) << "OpenAL's null output must be available (ALSOFT_DRIVERS=null)";
}

void SoundTest::TearDown() {
    // The system goes first, while its folder still exists; the folder is left before it is
    // deleted.
    system.reset();
    std::filesystem::current_path(previousFolder_);
    std::filesystem::remove_all(folder_);
}

void SoundTest::writeSound(const std::string& name, const Formats::WavFormat& format,
                           std::size_t sampleBytes) {
    const std::vector<std::uint8_t> samples(sampleBytes, 0);
    Formats::writeWavFile("sounds/" + name + ".wav", format, samples);
}

void SoundTest::writeRawSound(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream("sounds/" + name + ".wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Sound::SoundSource& SoundTest::makeSource(const std::string& key, const std::string& path) {
    // The tone is written once per test folder, whichever path is asked for.
    if (!std::filesystem::exists("sounds/tone.wav")) writeSound("tone");
    Sound::SoundSource* source = system->createSource(key, path);
    // Throwing ends the test at once, and callers can take a reference without checking for null.
    if (!source) throw std::runtime_error("no source for " + key);
    return *source;
}

ALint sourceInt(const Sound::SoundSource& source, ALenum property) {
    std::lock_guard lock(Sound::soundLock);  // never between a refill's unqueue and queue
    ALint value = 0;
    alGetSourcei(source.handle(), property, &value);
    return value;
}

ALfloat sourceFloat(const Sound::SoundSource& source, ALenum property) {
    ALfloat value = 0;
    alGetSourcef(source.handle(), property, &value);
    return value;
}

std::array<ALfloat, 3> sourceVector(const Sound::SoundSource& source, ALenum property) {
    std::array<ALfloat, 3> value{};
    alGetSource3f(source.handle(), property, &value[0], &value[1], &value[2]);
    return value;
}

}  // namespace SoundTesting
