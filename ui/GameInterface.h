#pragma once

#include "core/entity/Entity.h"
#include "ui/GUIManager.h"

#include <map>
#include <string>

class IResTexture;
class ResImage;
class ResVideo;
class Tech;
struct PlayerStats;

// The game's whole interface: the screens by name, the full-screen movies and the damage glass
// over the driving view, drawn after the 3D scene. It hands the game data's catalogue and
// stations to the game.
class GameInterface : public Entity {
    BASE_OBJECT(GameInterface)
public:
    GameInterface();
    ~GameInterface() override;

    void execute() override {}
    // The current screen's update, the playing movies in name order, the screen, then the glass.
    void realize() override;
    // Takes the technique "interface", the image "gui\glass" and starts the GUI manager.
    void create() override;
    // Deletes the screens and clears the game's windows.
    void destroy() override;
    // "gui_data" is the skin and must come first: the screens are built after it, once per
    // interface. "cars" and "petrol" go to the game.
    void init(aistream& in, const Base::Name& property, int32_t reason) override;
    void enable() override;
    void disable() override;

    // The screen of that name becomes current; null, or a name never built, shows none. Focus,
    // hover and press stay as they were.
    void selectScreen(const char* name);
    // Starts the movie file from its beginning, opening it on first use; null stops them all.
    void playVideo(const char* name);
    // False for a movie never played.
    bool isVideoPlaying(const char* name) const;
    // A texture over a rectangle given in units of a 1024 x 768 screen, from (x, y) in pixels.
    void drawQuad(int32_t x, int32_t y, int32_t width, int32_t height, IResTexture* texture);
    // Every screen of the game from its table, laid out for the screen's size now.
    void buildScreens();
    // Takes the screen's root under its name, deleting one it held before and clearing the game's
    // windows in it.
    void addScreen(const std::string& name, GUI::BaseComponent* root);

    GUI::GUIManager& gui() { return gui_; }
    // The screens' roots by name; a name selected but never built holds null.
    const std::map<std::string, GUI::BaseComponent*>& screens() const { return screens_; }
    // Every movie played so far, by file name.
    const std::map<std::string, Base::RCRef<ResVideo>>& videos() const { return videos_; }

private:
    void drawGlass();
    void deleteScreens();
    // Takes this frame's frame of each playing movie before the scene is drawn; true when one
    // will be drawn, covering the scene.
    bool takeCoveringFrames();
    // The scene manager no longer asks this interface.
    void stopCoveringView();

    std::map<std::string, GUI::BaseComponent*> screens_;
    GUI::GUIManager gui_;
    Base::RCRef<Tech> interfaceTech_;
    std::map<std::string, Base::RCRef<ResVideo>> videos_;
    // The frames taken before the scene, by movie, until realize draws them.
    std::map<std::string, Base::RCRef<Base::RCObject>> coveringFrames_;
    // The last frame each movie covered the scene with, by movie.
    std::map<std::string, Base::RCRef<Base::RCObject>> lastFrames_;
    Base::RCRef<ResImage> glass_;
    bool screensBuilt_ = false;
};

// The frame of a damage glass of that many frames for a condition from 1 (intact, frame 0) to
// 0 (the last frame); conditions outside are held to the ends.
int32_t glassFrame(float condition, int32_t frames);

// The music of a character: "char1", "char2", else "char3".
const char* characterPlaylist(int32_t character);
// Plays the music of the player's character.
void playCharacterMusic(const PlayerStats& stats);
