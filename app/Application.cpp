#include "app/Application.h"

#include "core/base/ClassInfo.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "core/entity/EntityMng.h"
#include "core/res/FileLayer.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "core/res/Settings.h"
#include "platform/FFmpegLibraries.h"
#include "platform/Window.h"
#include "render/NuboFont.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

#include <exception>

Application* Application::current_ = nullptr;

Application::Application(Platform::Window* window, Platform::InputDevice* input,
                         const std::function<void()>& shown)
    : window_(window), lastSecondMark_(std::chrono::steady_clock::now()) {
    setCurrent(this);
    try {
        startUp(input, shown);
    } catch (...) {
        // What the start-up made goes while the window and its device are there: device objects
        // left to the statics' destructors at exit would call into a driver already unloaded.
        shutDown(false);
        setCurrent(nullptr);
        throw;
    }
}

void Application::startUp(Platform::InputDevice* input, const std::function<void()>& shown) {
    Settings& settings = Settings::instance();
    render_ = RENDER::instance();
    g_render = render_;

    width_ = settings.getInt("display", "width");
    height_ = settings.getInt("display", "height");
    render_->createDevice(width_, height_, settings.getBool("display", "bpp32"),
                          settings.getBool("display", "window"), window_);
    // The player sees the window at once rather than after the start-up's packs and the first
    // frame's loading, which take several times as long as making the window.
    if (window_) {
        window_->showCleared();
        if (shown) shown();
    }
    // The movies' libraries load while the packs below are read, which load no library; started
    // before the window, they would hold up the graphics driver's own loading.
    Platform::startLoadingFFmpeg();
    const bool compressPack = settings.getBool("system", "compressPack");
    ResourceMgr::instance().clearCache();
    // The library comes first: the techniques of the level's pack name its slots.
    render_->loadTechLibrary();
    Base::RCRef<ResPack> levelPack = loadLevelStartupPack(compressPack);

    Base::ClassRegistry::instance().callStaticMethods("initialize");
    debugInfo_ = settings.getBool("display", "debugInfo");
    if (debugInfo_) systemFont_ = ResourceMgr::instance().getFont("font\\sysFont", true);
    levelPack.reset();

    if (!input) input = window_ ? &window_->inputDevice() : &noInput_;
    inputMap_ = std::make_unique<InputMap>(*input, settings);
    if (window_) window_->setInputListener(inputMap_.get());
    render_->setInputAxisSource(
        [map = inputMap_.get()](const Base::Name& action) { return map->getAxis(action.c_str()); });
    Base::RCRef<EntityMng> entities(new EntityMng);
    entities->setPackFolder(levelFolder());
    EntityMng::setInstance(entities);
    Base::RCRef<ResPack> startupPack = ResourceMgr::instance().loadPack("startup", compressPack);
    EntityMng::instance()->load();

    const Base::ClassInfo* gameClass = Base::ClassRegistry::instance().find(Base::Name("Game"));
    if (!gameClass) throw Base::Errors::Simple("Application: the class \"Game\" is not registered");
    game_ = Base::RCRef<Entity>(dynamic_cast<Entity*>(gameClass->createInstance().get()));
    if (!game_) throw Base::Errors::Simple("Application: \"Game\" is not an entity");
    game_->create();

    timeScale_ = 1.0f;
    startupPack.reset();
}

// The folder of the hardware level's packs.
const char* Application::levelFolder() const {
    switch (render_->getCapsLevel()) {
        case 0: return "ffp";
        case 2: return "sm2";
        default: return "sm1";
    }
}

// The techniques and the system font of the hardware level. Level 3 has no set of its own: its
// techniques are read from the common folder.
Base::RCRef<ResPack> Application::loadLevelStartupPack(bool compressPack) {
    if (render_->getCapsLevel() == 3) {
        Base::writeDiagnostic("Application: hardware level 3 has no start-up set of its own");
        return nullptr;
    }
    return ResourceMgr::instance().loadPack(std::string(levelFolder()) + "\\startup", compressPack);
}

Application::~Application() {
    if (window_) window_->setInputListener(nullptr);
    if (current_ == this) setCurrent(nullptr);
}

// The current application is the entity host, and only it.
void Application::setCurrent(Application* application) {
    current_ = application;
    install(application);
}

EntityChannel& Application::getChannel(const Base::Name& name) {
    return channels_[name];
}

void Application::removeFromAllChannels(Entity* listener) {
    for (auto& [name, channel] : channels_) channel.remove(listener);
}

void Application::joinChannel(const Base::Name& channel, Entity& listener, int32_t priority) {
    getChannel(channel).add(&listener, priority);
}

void Application::leaveChannel(const Base::Name& channel, Entity& listener) {
    getChannel(channel).remove(&listener);
}

void Application::addDebugMessage(float size, std::string text, float x, float y) {
    debugMessages_.push_back({std::move(text), x, y, 0.0f, size});
}

IRender& Application::render() {
    return *render_;
}

float Application::getDeltaTime() const {
    if (!inputMap_) return dt_;
    float up = inputMap_->getAxis("speedUp");
    if (up > 0) return dt_ * up;
    float down = inputMap_->getAxis("speedDown");
    if (down > 0) return dt_ / down;
    return dt_;
}

void Application::update(float dt) {
    // The frame's one point where what the loader thread let go is destroyed.
    ResourceMgr::instance().releaseLoaderReferences();
    dt_ = dt * timeScale_;
    gameClock_.store(gameClock_.load(std::memory_order_relaxed) + getDeltaTime(),
                     std::memory_order_relaxed);
    if (inputMap_->wasTriggered("movie", false)) {
        movieCapture_ = !movieCapture_;
        render_->toggleMovieCapture();
    }
    // A recording whose file could not be made or written has stopped.
    movieCapture_ = movieCapture_ && render_->capturingMovie();
    // A captured movie advances by fixed steps, whatever the real frame time.
    if (movieCapture_) dt_ = 0.04f;

    EntityMng::instance()->update();

    getChannel(executeChannelName()).walk([](Entity& listener) { listener.execute(); });

    render_->beginFrame();
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->render();
    getChannel(realizeChannelName()).walk([](Entity& listener) { listener.realize(); });

    static const Base::Name windowWidth("windowWidth"), windowHeight("windowHeight");
    render_->setGlobalFloat(windowWidth, render_->getWidth());
    render_->setGlobalFloat(windowHeight, render_->getHeight());

    drawDebugOverlay();
    render_->endFrame();
    countFrame();

    static const char* const levelPrefixes[] = {"FFP: ", "SM1: ", "SM2: "};
    int32_t level = render_->getCapsLevel();
    if (level >= 0 && level <= 2)
        addDebugMessage(30, levelPrefixes[level] + std::to_string(framesPerSecond_), 0, 0);
    addDebugMessage(20, Base::formatString("%.1f %%, %.1f Mb", loadFraction() * 100.0,
                                           loadedBytes() / 1048576.0),
                    0, 30);

    inputMap_->update();
}

void Application::drawDebugOverlay() {
    NuboFont* font = systemFont_ ? systemFont_->font.get() : nullptr;
    if (!debugInfo_ || !font || movieCapture_) {
        debugMessages_.clear();
        return;
    }
    const float w = float(width_), h = float(height_);
    float stackedY = 0;
    for (const DebugMessage& message : debugMessages_) {
        TextRun run;
        for (unsigned char byte : message.text) run.text += char16_t(byte);
        run.style = "main";
        run.size = message.size;
        run.language = "Neutral";
        font->buildText(&run, 1, sizeof(TextRun));
        const float box[12] = {message.x, 0, 0, w, 0, 0, w, h, 0, message.x, h, 0};
        float height = 0;
        font->layout(box, &height);
        if (message.y < -999) {
            font->draw(stackedY, TextClip::cutHorizontally | TextClip::cutVertically);
            stackedY += message.size;
        } else {
            font->draw(message.y, TextClip::cutHorizontally | TextClip::cutVertically);
        }
    }
    for (DebugMessage& message : debugMessages_) message.remainingTime -= dt_;
    std::erase_if(debugMessages_,
                  [](const DebugMessage& message) { return message.remainingTime < 0; });
}

void Application::countFrame() {
    ++framesCounted_;
    auto now = std::chrono::steady_clock::now();
    if (now - lastSecondMark_ > std::chrono::milliseconds(1000)) {
        framesPerSecond_ = framesCounted_;
        lastSecondMark_ = now;
        framesCounted_ = 0;
    }
}

void Application::terminate() {
    shutDown(true);
}

void Application::shutDown(bool saveSettings) {
    // The scene lists hold nodes: they go before the entities.
    SceneMgr::terminate();
    ResourceMgr::instance().waitAll("");
    ResourceMgr::instance().releaseLoaderReferences();
    // A settings file that cannot be written loses the settings, not the rest of the shutdown.
    try {
        if (saveSettings) Settings::instance().save();
    } catch (const std::exception& error) {
        Base::writeDiagnostic(std::string("Application::terminate: settings not saved: ") +
                              error.what());
    }
    EntityMng::setInstance(nullptr);
    if (game_) {
        game_->destroy();
        game_.reset();
    }
    channels_.clear();
    systemFont_.reset();
    if (window_) window_->setInputListener(nullptr);
    if (render_) render_->setInputAxisSource(nullptr);
    inputMap_.reset();
    Base::ClassRegistry::instance().callStaticMethods("terminate");
    // Cached meshes hold device buffers: they go while the device is there.
    ResourceMgr::instance().clearCache();
    if (render_) {
        render_->releaseDevice();
        RENDER::destroyInstance();
        render_ = nullptr;
        g_render = nullptr;
    }
    debugMessages_.clear();
}
