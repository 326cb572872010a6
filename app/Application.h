#pragma once

#include "app/EntityChannel.h"
#include "app/InputMap.h"
#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "core/entity/Entity.h"
#include "core/entity/EntityHost.h"
#include "platform/InputDevice.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IRender;
class RENDER;
class ResFont;
class ResPack;

namespace Platform {
class Window;
}

// One text of the debug overlay. A y below -999 means: directly under the previous stacked line.
struct DebugMessage {
    std::string text;
    float x;
    float y;
    float remainingTime;
    float size;
};

// Starts the engine, runs one frame per update and shuts the engine down. One instance exists,
// owned by the program's entry point, which measures the frame time and pumps the window; while
// it lives it is the engine's entity host.
class Application : public EntityHost {
public:
    // The input comes from the window's device unless another is given; without either there
    // is no input. A window is shown, cleared, as soon as its device exists, before the packs are
    // read; shown is called once that frame is presented.
    explicit Application(Platform::Window* window, Platform::InputDevice* input = nullptr,
                         const std::function<void()>& shown = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance() { return current_; }

    void update(float dt);
    void terminate();

    // Inserts an empty channel the first time a name is asked for.
    EntityChannel& getChannel(const Base::Name& name);
    void removeFromAllChannels(Entity* listener);
    void addDebugMessage(float size, std::string text, float x, float y);

    void joinChannel(const Base::Name& channel, Entity& listener, int32_t priority) override;
    void leaveChannel(const Base::Name& channel, Entity& listener) override;
    float getDeltaTime() const override;
    float gameClock() const override { return gameClock_.load(std::memory_order_relaxed); }
    float getTimeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale; }
    bool quitRequested() const { return quitRequested_; }
    bool movieCapture() const { return movieCapture_; }
    void requestQuit() { quitRequested_ = true; }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    IRender& render();
    InputMap& inputMap() { return *inputMap_; }
    const std::vector<DebugMessage>& debugMessages() const { return debugMessages_; }
    // "font\sysFont" when "display"/"debugInfo" is set and the start-up pack held it.
    ResFont* systemFont() const { return systemFont_.get(); }

private:
    static void setCurrent(Application* application);
    void startUp(Platform::InputDevice* input, const std::function<void()>& shown);
    // Releases what the start-up made, device objects while the device is there; the settings
    // are written only at the end of a game that started.
    void shutDown(bool saveSettings);
    const char* levelFolder() const;
    Base::RCRef<ResPack> loadLevelStartupPack(bool compressPack);
    void drawDebugOverlay();
    void countFrame();

    static Application* current_;

    std::map<Base::Name, EntityChannel> channels_;
    RENDER* render_ = nullptr;
    Platform::Window* window_;
    Platform::NoInputDevice noInput_;
    std::unique_ptr<InputMap> inputMap_;
    Base::RCRef<Entity> game_;
    float dt_ = 0;
    float timeScale_ = 0;
    std::atomic<float> gameClock_{0};
    bool quitRequested_ = false;
    bool movieCapture_ = false;
    bool debugInfo_ = false;
    Base::RCRef<ResFont> systemFont_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<DebugMessage> debugMessages_;

    uint32_t framesCounted_ = 0;
    uint32_t framesPerSecond_ = 0;
    std::chrono::steady_clock::time_point lastSecondMark_;
};
