/*
 * Owns the audio device, the named sources, the fades and the thread that steps them. Requests for
 * a sound end in createSource, which makes room, looks the key up and builds a source when there
 * is none. The sound thread wakes at a fixed period and calls update, which advances music, fades
 * and sources under soundLock. Deleting a single source goes through deleteSource, which first
 * drops the pointers held by fades and music. The thread must be joined without soundLock held,
 * which shapes both shutdown and stopThread.
 */
#include "sound/SoundSystem.h"

#include "core/base/Errors.h"
#include "sound/MusicCrossfader.h"
#include "sound/SimpleSound.h"
#include "sound/SoundLock.h"
#include "sound/StreamedSound.h"
#include "sound/WMVSound.h"

#include <AL/alut.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace Sound {

namespace {

// Set by the constructor, so it also finds a system that keptSystem does not own.
SoundSystem* theInstance = nullptr;  // guarded by soundLock
std::unique_ptr<SoundSystem> keptSystem;

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

SoundSystem::SoundSystem() {
    std::lock_guard lock(soundLock);
    theInstance = this;
}

SoundSystem::~SoundSystem() {
    // Runs before the lock is taken, because it joins a thread that needs the same lock to finish
    // its step.
    shutdown();
    std::lock_guard lock(soundLock);
    // A system constructed later has already put itself here, and its pointer must survive this
    // destructor.
    if (theInstance == this) theInstance = nullptr;
}

SoundSystem* SoundSystem::instance() {
    std::lock_guard lock(soundLock);
    return theInstance;
}

bool SoundSystem::init() {
    std::lock_guard lock(soundLock);
    // The new thread cannot step a half-built system: its update waits for the lock held here.
    // When a later stage fails the thread keeps running until shutdown, and another init answers
    // false until then.
    if (!startThread()) return false;

    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        Base::writeDiagnostic("Sound: no audio device, the game runs without sound");
        return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (alcGetError(device_) != ALC_NO_ERROR || !context_ || !alcMakeContextCurrent(context_) ||
        alcGetError(device_) != ALC_NO_ERROR) {
        Base::writeDiagnostic("Sound: the audio device gives no context, the game runs without sound");
        closeDevice();
        return false;
    }
    if (!alutInitWithoutContext(nullptr, nullptr)) {
        Base::writeDiagnostic(std::string("Sound: cannot start the WAV loader: ") +
                              alutGetErrorString(alutGetError()));
        closeDevice();
        return false;
    }
    alutReady_ = true;

    listener_ = std::make_unique<SoundListener>();
    music_ = std::make_unique<MusicCrossfader>(*this);
    wavCache_ = std::make_unique<WavBufferCache>();
    loadMusicLists();
    // Set last, because getSound, createSource and getListener answer null until the parts they
    // use exist.
    initialised_ = true;
    return true;
}

bool SoundSystem::shutdown() {
    // Must come before the lock: joining with soundLock held would deadlock with a step that is
    // waiting for it.
    stopThread();
    std::lock_guard lock(soundLock);
    listener_.reset();
    music_.reset();
    fades_.clear();
    // Music and fades are gone by now, so no pointer to a source is left. The cache has to outlive
    // the sources, because a SimpleSound releases its buffer into it, and the context has to be
    // open while they delete their OpenAL objects.
    sources_.clear();
    wavCache_.reset();
    if (alutReady_) alutExit();
    alutReady_ = false;
    closeDevice();
    initialised_ = false;
    return true;
}

void SoundSystem::closeDevice() {
    if (!device_) return;
    if (context_) {
        // A context must not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    alcCloseDevice(device_);
    device_ = nullptr;
}

bool SoundSystem::update(float dt) {
    std::lock_guard lock(soundLock);
    // The thread also runs when no device could be opened; its steps then end here.
    if (!device_) return false;
    updateMusic();
    updateFades(dt);
    for (auto& [key, source] : sources_) source->update(dt);
    return true;
}

SoundSource* SoundSystem::getSound(const std::string& name) {
    std::lock_guard lock(soundLock);
    if (!initialised_) return nullptr;
    // "door" becomes "sounds\door.wav". The bare name is the key, so two cues of the same name
    // share one source.
    return createSource(name, "sounds\\" + name + ".wav");
}

SoundSource* SoundSystem::createSource(const std::string& key, const std::string& path) {
    std::lock_guard lock(soundLock);
    if (!initialised_) return nullptr;
    // Runs before the lookup, so it may delete the very source asked for, which is then built anew
    // with a new serial. Pointers from earlier calls may be dead after this.
    reclaimSources();
    if (SoundSource* existing = findSource(key)) return existing;

    std::unique_ptr<SoundSource> source;
    if (endsWith(path, "wav")) {
        source = std::make_unique<SimpleSound>(path, *wavCache_);
    } else if (endsWith(path, "ogg")) {
        source = streamOpener_ ? streamOpener_(path) : std::make_unique<StreamedSound>(path);
    }
    if (!source) return nullptr;
    // A source that failed to open is stored too. Later requests get that invalid source back
    // instead of trying the file again, until it is removed or reclaimed.
    return sources_.emplace(key, std::move(source)).first->second.get();
}

WMVSound* SoundSystem::createVideoSound(const std::string& key, WMVReader* reader) {
    std::lock_guard lock(soundLock);
    if (!initialised_) return nullptr;
    auto replaced = sources_.find(key);
    // The old entry has to go first, since emplace would keep it and drop the new sound. Pointers
    // to the old one end here.
    if (replaced != sources_.end()) deleteSource(replaced);
    auto sound = std::make_unique<WMVSound>(reader);
    WMVSound* made = sound.get();
    sources_.emplace(key, std::move(sound));
    return made;
}

SoundSource* SoundSystem::findSource(const std::string& key) {
    std::lock_guard lock(soundLock);
    auto found = sources_.find(key);
    return found == sources_.end() ? nullptr : found->second.get();
}

bool SoundSystem::removeSource(const std::string& key) {
    std::lock_guard lock(soundLock);
    auto found = sources_.find(key);
    if (found != sources_.end()) deleteSource(found);
    // True for an unknown key as well.
    return true;
}

// Every deletion goes through here, so that no fade and no music source is left pointing at it.
SoundSystem::Sources::iterator SoundSystem::deleteSource(Sources::iterator entry) {
    const SoundSource* source = entry->second.get();
    std::erase_if(fades_, [source](const Fade& fade) { return fade.source == source; });
    if (music_) music_->forget(*source);
    // Destroys the source and answers the following entry, with which reclaimSources continues its
    // walk.
    return sources_.erase(entry);
}

void SoundSystem::releaseAll() {
    std::lock_guard lock(soundLock);
    if (!initialised_) return;
    while (!sources_.empty()) deleteSource(sources_.begin());
    fades_.clear();
}

SoundListener* SoundSystem::getListener() {
    std::lock_guard lock(soundLock);
    return initialised_ ? listener_.get() : nullptr;
}

int SoundSystem::reclaimSources() {
    std::lock_guard lock(soundLock);
    using Reclaimable = bool (*)(const SoundSource&);
    // From the least to the most audible loss: idle sources, then paused ones, then whatever is
    // left.
    const std::array<Reclaimable, 3> passes = {
        [](const SoundSource& source) { return !source.isPlaying() && !source.isPaused(); },
        [](const SoundSource& source) { return source.isPaused(); },
        [](const SoundSource&) { return true; },
    };
    for (Reclaimable reclaimable : passes) {
        // Checked between passes, not between deletions: a pass that starts removes every static
        // source it matches, even if fewer would do. Streamed sources are skipped, so the count
        // can stay at the limit or above.
        if (sources_.size() < maxSources) break;
        for (auto entry = sources_.begin(); entry != sources_.end();) {
            const SoundSource& source = *entry->second;
            entry = source.isStatic() && reclaimable(source) ? deleteSource(entry) : std::next(entry);
        }
    }
    // The number of free places, negative when the sources exceed the limit: two too many give -2.
    return static_cast<int>(maxSources) - static_cast<int>(sources_.size());
}

bool SoundSystem::startThread() {
    std::lock_guard lock(soundLock);
    if (thread_.joinable()) return false;
    {
        std::lock_guard wake(wakeMutex_);
        // Reset for a restart after stopThread, and guarded by wakeMutex_ because the loop reads
        // it under that mutex.
        stopRequested_ = false;
    }
    try {
        thread_ = std::thread(&SoundSystem::threadLoop, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool SoundSystem::stopThread() {
    std::thread ending;
    {
        std::lock_guard lock(soundLock);
        if (!thread_.joinable()) return false;
        // Moved out under the lock, so that a second caller finds no joinable thread and the join
        // below can run unlocked.
        ending = std::move(thread_);
        std::lock_guard wake(wakeMutex_);
        stopRequested_ = true;
    }
    wakeUp_.notify_all();
    ending.join();
    return true;
}

// The time step is measured, not assumed: 30 ms plus however long the last step took.
void SoundSystem::threadLoop() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    std::unique_lock wake(wakeMutex_);
    // The flag is tested before waiting too, so a stop requested during a step is not missed. A
    // spurious wake-up does not cause an early step.
    while (!wakeUp_.wait_for(wake, stepPeriod, [this] { return stopRequested_; })) {
        // Released during the step: stopThread takes soundLock and then wakeMutex_, so holding
        // them here in the opposite order could deadlock.
        wake.unlock();
        const Clock::time_point now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        update(dt);
        wake.lock();
    }
}

void SoundSystem::addFade(SoundSource& source, bool fadeIn) {
    std::lock_guard lock(soundLock);
    Fade fade;
    fade.startVolume = source.getVolume();
    fade.source = &source;
    fade.fadeIn = fadeIn;
    fades_.push_back(fade);
}

// At most the two newest fades advance; older ones are dropped and leave their source at its
// present volume.
void SoundSystem::updateFades(float dt) {
    std::lock_guard lock(soundLock);
    while (fades_.size() > 2) fades_.pop_front();
    for (Fade& fade : fades_) {
        fade.elapsed += dt;
        const bool ended = fade.elapsed >= fade.duration;
        // Held at 1 so that a late step cannot overshoot. Halfway through, a fade-out from 0.8 is
        // at 0.4, and a fade-in from 0 towards 0.15 is at 0.075. The music volume is read on each
        // step, so a change during a fade-in shifts its target.
        const float t = ended ? 1.0f : fade.elapsed / fade.duration;
        const float volume = fade.fadeIn ? fade.startVolume + (musicVolume_ - fade.startVolume) * t
                                         : fade.startVolume * (1.0f - t);
        fade.source->setVolume(volume);
        if (!fade.fadeIn && ended) fade.source->stop();
    }
    // Erased after the loop, since removing entries inside it would invalidate the iteration.
    std::erase_if(fades_, [](const Fade& fade) { return fade.elapsed >= fade.duration; });
}

float SoundSystem::soundVolume() const {
    std::lock_guard lock(soundLock);
    return soundVolume_;
}

void SoundSystem::setSoundVolume(float volume) {
    std::lock_guard lock(soundLock);
    // Stored only; a source takes it into its gain at its next setVolume.
    soundVolume_ = volume;
}

float SoundSystem::musicVolume() const {
    std::lock_guard lock(soundLock);
    return musicVolume_;
}

void SoundSystem::setMusicVolume(float volume) {
    std::lock_guard lock(soundLock);
    musicVolume_ = volume;
}

void SoundSystem::setStreamOpener(StreamOpener opener) {
    std::lock_guard lock(soundLock);
    streamOpener_ = std::move(opener);
}

// Answers true even when disabled or when init fails; the game then runs silent, as getSound gives
// null. Disabling leaves an existing system untouched.
bool createSoundSystem(bool enabled, float soundVolume, float musicVolume) {
    if (!enabled) return true;
    // The old system must join its thread and close its device before the new one is constructed
    // and opens its own.
    keptSystem.reset();
    keptSystem = std::make_unique<SoundSystem>();
    keptSystem->init();
    // A setting of 1 gives a music volume of 0.15, the level that fade-ins end at.
    keptSystem->setMusicVolume(0.15f * musicVolume);
    keptSystem->setSoundVolume(soundVolume);
    return true;
}

void destroySoundSystem() {
    keptSystem.reset();
}

}  // namespace Sound
