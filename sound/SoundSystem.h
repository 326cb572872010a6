#pragma once

#include "sound/MusicService.h"
#include "sound/SoundListener.h"
#include "sound/SoundSource.h"
#include "sound/WavBufferCache.h"

#include <AL/alc.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class WMVReader;

namespace Sound {

class WMVSound;

// A volume ramp of 3 seconds on one source: up to the music volume, or down to 0 and then stop.
struct Fade {
    float duration = 3.0f;
    float elapsed = 0;
    float startVolume = 0;
    SoundSource* source = nullptr;
    bool fadeIn = false;
};

// The process's one sound manager: the OpenAL device and context, every source under a string
// key, the listener, the fades, and a thread that steps them every 30 ms. Every operation holds
// soundLock for its whole duration; the instance is reachable through instance() while it lives.
class SoundSystem {
public:
    using Sources = std::map<std::string, std::unique_ptr<SoundSource>>;
    // Opens a streamed source ("ogg") on a path in place of StreamedSound; the source need not
    // be valid.
    using StreamOpener = std::function<std::unique_ptr<SoundSource>(const std::string& path)>;

    static constexpr std::size_t maxSources = 20;
    static constexpr auto stepPeriod = std::chrono::milliseconds(30);

    SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;
    // Shuts down what is still running.
    ~SoundSystem();

    // The living system, or null. Use it with soundLock held.
    static SoundSystem* instance();

    // Starts the thread, opens the default device and makes a context current. Without a device
    // (no sound card) it answers false after one line on stderr: the system stays, silent.
    bool init();
    // Stops the thread, deletes the listener, the music, every source and buffer, and closes the
    // device. Must not be called with soundLock held (see stopThread).
    bool shutdown();
    // One step of the sound thread: music, fades, then every source in key order.
    bool update(float dt);

    // The source of a sound by name, from "sounds\<name>.wav"; null while not initialised.
    SoundSource* getSound(const std::string& name);
    // Reclaims room first, then answers the source of the key, or opens one on the path by its
    // ending ("wav" or "ogg", case-sensitive). A source whose file failed to open is kept too, so
    // the file is not looked for again.
    SoundSource* createSource(const std::string& key, const std::string& path);
    SoundSource* findSource(const std::string& key);
    // A movie's sound over its reader under the key, in place of (and deleting) any source of
    // that key; null while not initialised.
    WMVSound* createVideoSound(const std::string& key, WMVReader* reader);
    bool removeSource(const std::string& key);
    size_t sourceCount() const { return sources_.size(); }
    // Deletes every source, and with them their WAV buffers.
    void releaseAll();
    SoundListener* getListener();
    // From maxSources sources on, deletes static sources in key order until fewer are left:
    // first those neither playing nor paused, then the paused ones, then any. Answers
    // maxSources minus the number of sources left.
    int reclaimSources();

    bool startThread();
    // Sets the stop flag and joins the thread. The caller must not hold soundLock: the thread's
    // step may be waiting for it.
    bool stopThread();

    void addFade(SoundSource& source, bool fadeIn);
    // Keeps the two newest fades, advances them, stops the sources faded out, drops ended fades.
    void updateFades(float dt);

    float soundVolume() const;
    void setSoundVolume(float volume);
    float musicVolume() const;
    void setMusicVolume(float volume);

    void setStreamOpener(StreamOpener opener);

    // Music (MusicCrossfader): the playlists below "music\", found at init, played by name on
    // the sources "music_source0" and "music_source1". Without a device playMusic answers false
    // and the others do nothing.
    void loadMusicLists();
    bool playMusic(const std::string& playlist);
    void stopMusic();
    void fadeOutMusic();
    bool playMusicTrack(const std::string& path);
    bool switchMusicSource(const std::string& path);
    // The thread's music step: the next track starts 3 seconds before the current one ends.
    void updateMusic();

private:
    void threadLoop();
    Sources::iterator deleteSource(Sources::iterator entry);
    void closeDevice();

    std::thread thread_;
    std::mutex wakeMutex_;
    std::condition_variable wakeUp_;
    bool stopRequested_ = false;  // guarded by wakeMutex_

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool alutReady_ = false;
    bool initialised_ = false;

    std::unique_ptr<SoundListener> listener_;
    std::unique_ptr<MusicService> music_;
    std::unique_ptr<WavBufferCache> wavCache_;
    StreamOpener streamOpener_;
    float musicVolume_ = 0.4f;
    float soundVolume_ = 1.0f;
    std::deque<Fade> fades_;  // oldest first
    Sources sources_;
};

// Creates, keeps and initialises the process's sound system when enabled, with the music volume
// at 0.15 times the given one. A failed init leaves a silent system. Answers true.
bool createSoundSystem(bool enabled, float soundVolume, float musicVolume);
// Shuts the kept system down and deletes it.
void destroySoundSystem();

}  // namespace Sound
