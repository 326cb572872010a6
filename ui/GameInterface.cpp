/*
 * Owns the interface's screens and movies and draws them, with the damage glass, over the 3D
 * scene. The first init call builds the screens from their tables and files the roots by name; the
 * GUI manager and Game::windows only point into those trees, so both are cleared when a tree is
 * deleted. While the interface is enabled, the scene manager calls takeCoveringFrames through a
 * callback, and realize later draws the frames it took, then the current screen, then the glass.
 * The callback captures this object, so it must be withdrawn before the object goes.
 */
#include "ui/GameInterface.h"

#include "app/Application.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "render/IMAGE.h"
#include "render/IRender.h"
#include "render/IResTexture.h"
#include "render/RTech.h"
#include "render/SceneMgr.h"
#include "sound/SoundLock.h"
#include "sound/SoundSystem.h"
#include "ui/ScreenBuilder.h"

#include <algorithm>
#include <array>
#include <mutex>

BASE_REGISTER_CLASS(GameInterface, "GameInterface", Entity)

namespace {

// The quads' sizes are given for this screen.
constexpr float referenceWidth = 1024, referenceHeight = 768;

// The game states that show the damage glass: driving, results, a traffic fine.
bool showsGlass(int32_t state) {
    return state == 5 || state == 6 || state == 8;
}

// The screens' tables in the order they are built.
std::array<std::span<const Screens::Row>, 2> screenGroups() {
    // addScreen walks the same groups to clear window pointers, so a table listed here is both
    // built and forgotten.
    return {Screens::menuScreens(), Screens::drivingScreens()};
}

EntityChannel& channel(const char* name) {
    return Application::instance()->getChannel(Base::Name(name));
}

}  // namespace

GameInterface::GameInterface() = default;

// Covers an interface that goes without destroy: the scene manager's callback would still hold
// this object, and the screens are raw pointers that nothing else here deletes.
GameInterface::~GameInterface() {
    stopCoveringView();
    deleteScreens();
}

void GameInterface::create() {
    interfaceTech_ = Tech::find("interface");
    glass_ = ResourceMgr::instance().getImage("gui\\glass", 1);
    gui_.init();
}

// Movies are stopped while the map still holds them, because clearing it only drops this object's
// references. The screens go before the GUI manager is released, since deleting them still uses
// it. screensBuilt_ stays true, so a later init builds no screens.
void GameInterface::destroy() {
    stopCoveringView();
    glass_ = nullptr;
    playVideo(nullptr);
    videos_.clear();
    interfaceTech_ = nullptr;
    deleteScreens();
    gui_.release();
}

// The root is unset first, so that the manager never holds a deleted tree. Null entries, left by
// selecting an unknown name, are skipped.
void GameInterface::deleteScreens() {
    gui_.setRoot(nullptr);
    for (auto& [name, screen] : screens_) {
        if (!screen) continue;
        GUI::GUIManager::forgetSubtree(screen, true);
        delete screen;
    }
    screens_.clear();
    if (Game* game = Game::instance()) game->windows = {};
}

void GameInterface::init(aistream& in, const Base::Name& property, int32_t) {
    static const Base::Name skin("gui_data"), cars("cars"), petrol("petrol");
    if (property == skin) gui_.loadSkin(in);
    // Runs on the first call whatever its property is. Rows look up their skin elements while
    // being built, so the skin has to be loaded by then.
    if (!screensBuilt_) {
        buildScreens();
        screensBuilt_ = true;
    }
    if (property == cars || property == petrol)
        if (Game* game = Game::instance()) game->readCatalog(property, in, this);
}

void GameInterface::buildScreens() {
    // Laid out once for the screen as it is now.
    const float width = g_render ? float(g_render->getWidth()) : referenceWidth;
    const float height = g_render ? float(g_render->getHeight()) : referenceHeight;
    // The game may be null here; the screens are then built with no handlers bound and no windows
    // recorded, and init does not build them a second time.
    const Screens::BuildContext context{gui_, Game::instance(), width, height};
    for (const std::span<const Screens::Row> group : screenGroups())
        for (const Screens::Row& screen : group)
            addScreen(screen.name, Screens::buildRow(screen, nullptr, context));
}

// Adding the root already held changes nothing. When another root replaces it, the new tree has
// already been built and has set its own window pointers, so only pointers into the old tree are
// cleared. That happens before the delete, because the check searches the old tree.
void GameInterface::addScreen(const std::string& name, GUI::BaseComponent* root) {
    GUI::BaseComponent*& held = screens_[name];
    if (held && held != root) {
        if (gui_.root() == held) gui_.setRoot(nullptr);
        if (Game* game = Game::instance())
            for (const std::span<const Screens::Row> group : screenGroups())
                Screens::forgetWindows(group, held, *game);
        GUI::GUIManager::forgetSubtree(held, true);
        delete held;
    }
    held = root;
}

void GameInterface::enable() {
    channel("execute").add(this, 0);
    channel("realize").add(this, 0);
    if (SceneMgr* scenes = SceneMgr::instance())
        scenes->setViewCover([this] { return takeCoveringFrames(); });
}

void GameInterface::disable() {
    channel("execute").remove(this);
    channel("realize").remove(this);
    stopCoveringView();
}

// Also drops frames already taken, so that a later realize does not draw one left from before the
// cover was withdrawn.
void GameInterface::stopCoveringView() {
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->setViewCover(nullptr);
    coveringFrames_.clear();
}

void GameInterface::selectScreen(const char* name) {
    // Indexing the map adds a null entry for an unknown name, so no screen is shown.
    gui_.setRoot(name ? screens_[name] : nullptr);
}

void GameInterface::playVideo(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    if (!name) {
        for (auto& [file, video] : videos_) video->setPlaying(false);
        return;
    }
    Base::RCRef<ResVideo>& video = videos_[name];
    if (!video) {
        video = ResourceMgr::instance().getVideo(name);
        if (!video) {
            // The empty entry must not stay: the loops over videos_ and isVideoPlaying use each
            // entry without a null check. The reference is dead after the erase, hence the return.
            videos_.erase(name);
            return;
        }
        video->setLoop(false);
    }
    // From the start before its sound plays, so that none of it plays twice.
    video->restart(0);
    video->setPlaying(true);
}

bool GameInterface::isVideoPlaying(const char* name) const {
    if (!name) return false;
    const auto found = videos_.find(name);
    return found != videos_.end() && found->second->isPlaying();
}

void GameInterface::realize() {
    // Read once, so if the update selects another screen, that one is first drawn in the next
    // frame.
    GUI::BaseComponent* screen = gui_.root();
    if (screen) screen->update(Application::instance()->getDeltaTime());
    for (auto& [name, video] : videos_) {
        Base::RCRef<Base::RCObject> frame = video->isPlaying() ? video->getFrame() : nullptr;
        // The scene was left undrawn for this frame: it shows even if its movie ended since.
        if (const auto covering = coveringFrames_.find(name);
            !frame && covering != coveringFrames_.end())
            frame = covering->second;
        if (auto* texture = dynamic_cast<IResTexture*>(frame.get()))
            drawQuad(0, 0, int32_t(referenceWidth), int32_t(referenceHeight), texture);
    }
    // A taken frame serves one realize only; the next frame has to be covered anew.
    coveringFrames_.clear();
    if (screen) screen->drawTree(&gui_.drawer());
    drawGlass();
}

bool GameInterface::takeCoveringFrames() {
    coveringFrames_.clear();
    for (auto& [name, video] : videos_) {
        if (!video->isPlaying()) continue;
        Base::RCRef<Base::RCObject> frame = video->getFrame();
        // A movie that ends here keeps its last picture up for this frame: what follows it is
        // set up by the flow's next frame, and the scene behind it is still empty.
        if (!frame) frame = lastFrames_[name];
        // Also skips a movie that has ended without ever giving a picture: its lookup in
        // lastFrames_ yields an empty reference.
        if (!dynamic_cast<IResTexture*>(frame.get())) continue;
        // Copied before the move below empties it.
        lastFrames_[name] = frame;
        coveringFrames_[name] = std::move(frame);
    }
    return !coveringFrames_.empty();
}

void GameInterface::drawGlass() {
    const Game* game = Game::instance();
    const GameProcess& process = GameProcess::instance();
    if (!game || !showsGlass(game->state) || process.briefingPending) return;
    if (!glass_ || !glass_->image || !g_render) return;
    // The negative test comes first, as the cast would turn -1 into a huge index.
    if (game->carIndex < 0 || size_t(game->carIndex) >= process.catalogue.size()) return;
    IMAGE& image = *glass_->image;
    // Its frames are degrees of damage, not an animation the clock should run through.
    image.setFrameRate(0);
    image.setFrame(glassFrame(process.catalogue[size_t(game->carIndex)].condition,
                              image.getFrameCount()));
    // The corner is in pixels but the size is scaled: on a 1280 x 960 screen the glass starts at x
    // 1199 and is 60 pixels wide, ending 21 short of the edge.
    drawQuad(int32_t(g_render->getWidth()) - 81, 79, 48, 48, image.getTexture());
}

void GameInterface::drawQuad(int32_t x, int32_t y, int32_t width, int32_t height,
                             IResTexture* texture) {
    if (!interfaceTech_ || !g_render) return;
    const float sx = g_render->getWidth() / referenceWidth;
    const float sy = g_render->getHeight() / referenceHeight;
    const float left = float(x), top = float(y);
    const float right = left + float(width) * sx, bottom = top + float(height) * sy;
    // {x, y, z, rhw, u, v}: bottom right, bottom left, top left, top right, a fan of two.
    const float vertices[4][6] = {{right, bottom, 0, 1, 1, 1},
                                  {left, bottom, 0, 1, 0, 1},
                                  {left, top, 0, 1, 0, 0},
                                  {right, top, 0, 1, 1, 0}};
    interfaceTech_->setTexture("tBase", texture);
    interfaceTech_->apply(0, false);
    g_render->drawUP(1, 2, vertices);
}

// With 5 frames a condition of 0.3 gives 0.7 x 4 = 2.8, so frame 2. The last frame appears only at
// 0 or below.
int32_t glassFrame(float condition, int32_t frames) {
    const float last = float(std::max(frames - 1, 0));
    const float broken = (1 - condition) * last;
    // Also a condition that is no number shows the intact glass.
    if (!(broken > 0)) return 0;
    // Limited before the conversion, so a huge value cannot overflow the integer: -0.5 with 5
    // frames gives 6, held to 4.
    return int32_t(std::min(broken, last));
}

const char* characterPlaylist(int32_t character) {
    return character == 0 ? "char1" : character == 1 ? "char2" : "char3";
}

void playCharacterMusic(const PlayerStats& stats) {
    std::lock_guard<std::recursive_mutex> lock(Sound::soundLock);
    if (Sound::SoundSystem* sounds = Sound::SoundSystem::instance())
        sounds->playMusic(characterPlaylist(stats.character));
}
