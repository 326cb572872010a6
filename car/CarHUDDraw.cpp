// The HUD's draw pass: the dashboard needles and readouts, the timer box and the captions; the
// minimap is in CarHUDMap.cpp.
#include "car/CarHUD.h"

#include "app/Application.h"
#include "car/Car.h"
#include "car/CarHUDReadouts.h"
#include "car/CarModel.h"
#include "core/res/ResourceTypes.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "render/AFNSERV.h"
#include "render/IMAGE.h"
#include "render/IRender.h"
#include "render/NuboFont.h"
#include "render/RTech.h"
#include "ui/StaticText.h"

#include <array>

namespace {

constexpr int32_t stateDriving = 5, stateResults = 6, stateTrafficFine = 8, stateFuelStation = 10;
constexpr int32_t worldTransform = 0, viewTransform = 1, projectionTransform = 2;
// Index into CarHUD::images, where entry 0 is the logo, so 2 is the picture named by res2.
constexpr size_t needleImage = 2;

// Gives null when there is no game or no overlay yet, so callers test the result before they use
// it.
GUI::BaseComponent* overlayChild(const Game* game, const char* name) {
    return game && game->windows.overlay ? game->windows.overlay->findChild(name) : nullptr;
}

// A null parent, a missing child and a child that is not a StaticText all end as a null cast, and
// then no text is set.
void setChildText(GUI::BaseComponent* parent, const char* name, const std::string& text) {
    if (auto* child = dynamic_cast<GUI::StaticText*>(parent ? parent->findChild(name) : nullptr))
        child->setText(text.c_str());
}

// The overlay's speed and gear readouts of the car.
void showSpeedAndGear(const Game* game, const Car& car) {
    if (GUI::BaseComponent* speed = overlayChild(game, "speed")) {
        // The text is set by a name search that starts from a parent, so the lookup goes up one
        // level and finds the readout again by its own name.
        setChildText(speed->parent(), "speed", speedText(speedFraction(hudRoadSpeed(car))));
        speed->invalidate();
    }
    if (GUI::BaseComponent* gear = overlayChild(game, "gear")) {
        setChildText(gear->parent(), "gear", gearText(hudGear(car)));
        gear->invalidate();
    }
}

// Shown with the trip's readouts while the HUD shows goals, hidden otherwise.
void showTimerBox(const CarHUD& hud, GUI::BaseComponent* box) {
    if (!box) return;
    // Visibility is settled first; a hidden box keeps its old texts, which are replaced in the
    // same call that shows it again.
    box->setVisible(hud.goalsShown);
    if (!hud.goalsShown) return;
    setChildText(box, "text_money", std::to_string(hud.tripFare));
    setChildText(box, "text_time", timerText(hud.tripMinutes, hud.tripSeconds));
    if (GUI::BaseComponent* time = box->findChild("time")) {
        // At 0 min 29 s the sum is 29 and the clock pulses; at 0 min 30 s it is 30 and the scale
        // stays 1.
        const bool lastHalfMinute = hud.tripMinutes * 60 + hud.tripSeconds < 30;
        time->setScale(lastHalfMinute ? GameProcess::instance().timerBlink : 1.0f);
        time->invalidate();
    }
}

IResTexture* textureOf(ResImage* image) {
    return image && image->image ? image->image->getTexture() : nullptr;
}

// The current catalogue car's fuel over its tank; 0 without one.
float fuelRatio(const Game& game, float extraLitres) {
    // The index is tested for being negative before the cast to size_t, and an empty catalogue
    // fails the second test for every index.
    const std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    if (game.carIndex < 0 || size_t(game.carIndex) >= catalogue.size()) return 0;
    const CarCatalogEntry& car = catalogue[size_t(game.carIndex)];
    // With 20 litres in a 60 litre tank and 10 extra, the ratio is 30 / 60 = 0.5. A tank capacity
    // of 0 gives 0 instead of a division by zero.
    return car.tankCapacity > 0 ? (extraLitres + car.fuel) / car.tankCapacity : 0;
}

}  // namespace

// A filtered shaft speed of 50 reads as 15 m/s. A car without a model reads 0, as does its gear.
float hudRoadSpeed(const Car& car) {
    return car.model ? car.model->driveLine.filteredShaftSpeed * 0.3f : 0;
}

int32_t hudGear(const Car& car) {
    return car.model ? car.model->driveLine.gearbox.gear : 0;
}

// Fills one Frame and hands it to each drawing step, so all of them agree on size, map view and
// state. The counted reference keeps the car alive for the whole pass.
void CarHUD::realize() {
    const Base::RCRef<Car> car = liveCar();
    Application* application = Application::instance();
    if (!car || !visible || !render || !application) return;
    Frame frame;
    frame.width = float(application->width());
    frame.height = float(application->height());
    // A window 1920 wide over a back buffer 960 wide gives 2. A renderer that reports no width
    // gives 1, which avoids the division by zero.
    frame.scale = render->getWidth() > 0 ? frame.width / render->getWidth() : 1;
    frame.dt = application->getDeltaTime();
    frame.game = Game::instance();
    frame.bigMap = application->inputMap().getAxis("map") > 0;
    const int32_t state = frame.game ? frame.game->state : 0;
    // The fuel station state is left out on purpose of this flag's meaning: drawDashboard tests
    // for it separately and places the fuel needle elsewhere.
    frame.dashboard = (state == stateDriving || state == stateResults ||
                       state == stateTrafficFine) &&
                      !GameProcess::instance().briefingPending;
    frame.mode = mapMode(frame.bigMap);
    const Transform& pose = car->getTransform();
    frame.view = MapView(frame.mode, frame.height, frame.scale, pose.translation,
                         yawOf(pose.rotationPart()));
    // crossQuad reads frame.view, so the view has to be built before this line.
    frame.uv = uvOf(crossQuad(frame.view, frame.bigMap));

    // The dashboard needs its own pixel projection, so the three current matrices are kept here
    // and put back straight after it. A return added between the two would leave the renderer with
    // the HUD's matrices.
    Matrix4 projection, view, world;
    render->getTransform(projection, projectionTransform);
    render->getTransform(view, viewTransform);
    render->getTransform(world, worldTransform);
    render->setTransform(projectionTransform, pixelProjection(frame.width, frame.height));
    render->setTransform(viewTransform, Matrix4::identity);
    render->setTransform(worldTransform, Matrix4::identity);
    drawDashboard(frame, *car);
    render->setTransform(projectionTransform, projection);
    render->setTransform(viewTransform, view);
    render->setTransform(worldTransform, world);

    drawMinimap(frame, *car);
    drawTimerBox(frame);
    drawCaptions(frame);
}

// Needle boxes are measured from the right and bottom edges: in a 1280 by 720 window the speed
// needle fills x 1103 to 1223 and y 566 to 686.
void CarHUD::drawDashboard(const Frame& frame, const Car& car) {
    const float w = frame.width, h = frame.height;
    const float t = speedFraction(hudRoadSpeed(car));
    ResImage* needle = images[needleImage].get();
    if (frame.dashboard)
        drawRotatedQuad(hudTech.get(), needle, w - 177, h - 154, w - 57, h - 34,
                        speedometerAngle(t));
    // This stands outside the dashboard test, so the overlay's texts follow the car in every state
    // in which realize draws.
    showSpeedAndGear(frame.game, car);
    if (!frame.game) return;
    if (frame.game->state == stateFuelStation) {
        // The litres chosen but not yet bought are added, so the needle shows the level the tank
        // would have after the purchase.
        const float f = fuelRatio(*frame.game, frame.game->litresToBuy);
        // Centres an area of 303 by 404 on whole pixels. For 1280 by 720 the corner is 488, 158,
        // which puts the needle's box at 696, 250 to 746, 300.
        const float x = float(int32_t(w - 303) / 2), y = float(int32_t(h - 404) / 2);
        drawRotatedQuad(hudTech.get(), needle, x + 208, y + 92, x + 258, y + 142, fuelAngle(f));
    } else if (frame.dashboard) {
        drawRotatedQuad(hudTech.get(), needle, w - 61, h - 64, w - 11, h - 4,
                        fuelAngle(fuelRatio(*frame.game, 0)));
    }
}

void CarHUD::drawTimerBox(const Frame& frame) {
    // The blink value lives in GameProcess and is advanced before showTimerBox reads it, so the
    // clock takes this frame's scale.
    if (goalsShown) advanceTimerBlink(GameProcess::instance().timerBlink, frame.dt);
    showTimerBox(*this, overlayChild(frame.game, "char"));
    // Without goals the map points to the garage instead; the last argument keeps the label even
    // when the marker is held at the map's edge.
    if (!goalsShown && frame.dashboard)
        drawMarker(frame, garageMapPoint, GameProcess::instance().garageBlink, garageLabel, true);
}

// Unlike the draw pass it neither draws nor advances the blink, so an extra call does not change
// the pulse's speed.
void showHudReadouts(const CarHUD& hud) {
    const Base::RCRef<Car> car = hud.liveCar();
    if (!car || !hud.visible) return;
    const Game* game = Game::instance();
    showSpeedAndGear(game, *car);
    showTimerBox(hud, overlayChild(game, "char"));
}

void CarHUD::drawCaptions(const Frame& frame) {
    // The bonus at a third of the height, the destination above it.
    const std::pair<const Caption*, float> captions[] = {{&bonusCaption, frame.height / 3},
                                                         {&destinationCaption, frame.height / 6}};
    // Half the text size is taken off to centre the line on y: in a window 720 high a bonus text
    // of size 40 starts at 240 - 20 = 220.
    for (const auto& [caption, y] : captions)
        if (caption->shown && !caption->text.empty())
            drawText(gameFont.get(), gameFontYellowTech.get(), caption->size, caption->text, 0, 0,
                     frame.width, frame.height, y - caption->size / 2, 1);
}

// drawDashboard calls this while realize has the pixel projection set, so the corners are window
// pixels. A missing technique, texture or renderer skips the quad.
void CarHUD::drawRotatedQuad(Tech* technique, ResImage* image, float x0, float y0, float x1,
                             float y1, float degrees) {
    IResTexture* texture = textureOf(image);
    if (!technique || !texture || !render) return;
    const std::array<HudVertex, 4> quad = rotatedQuad(x0, y0, x1, y1, degrees);
    technique->setTexture("tBase", texture);
    technique->apply(0, false);
    render->drawUP(1, 2, quad.data());
}

// The map code calls this after realize has restored the earlier matrices, so these vertices must
// not count on the pixel projection.
void CarHUD::drawScreenQuad(Tech* technique, ResImage* image,
                            const std::array<ScreenVertex, 4>& quad) {
    IResTexture* texture = textureOf(image);
    if (!technique || !texture || !render) return;
    technique->setTexture("tBase", texture);
    technique->apply(0, false);
    render->drawUP(1, 2, quad.data());
}

void CarHUD::drawText(ResFont* font, Tech* technique, float textHeight, const std::u16string& text,
                      float x, float y, float width, float height, float verticalOffset,
                      int32_t align) {
    if (!font || !font->font || text.empty()) return;
    TextRun run;
    run.text = text;
    run.style = "main";
    run.language = "Neutral";
    run.size = textHeight;
    run.align = align;
    NuboFont& glyphs = *font->font;
    glyphs.buildText(&run, 1, int32_t(sizeof(TextRun)));
    // Four corners as x, y, z triples, running from the top left by the top right and bottom right
    // to the bottom left.
    const std::array<float, 12> box = {x, y, 0, x + width, y, 0,
                                       x + width, y + height, 0, x, y + height, 0};
    float laidOut = 0;
    glyphs.layout(box.data(), &laidOut);
    if (font->service) font->service->setTechnique(technique);
    glyphs.draw(verticalOffset, TextClip::cutHorizontally | TextClip::cutVertically);
}

void CarHUD::drawLabel(const Frame& frame, float textHeight, const std::u16string& text, float x,
                       float verticalOffset) {
    // Cut at the map's edges, so that no label runs on over the view.
    const MapView& map = frame.view;
    // From the right edge on, the width passed below would be zero or negative.
    if (x >= map.right()) return;
    // drawText counts its offset from the rectangle's top, so the window position is made
    // relative: a line at 500 on a map whose top is 480 gets 20.
    drawText(mapFont.get(), gameFontTech.get(), textHeight, text, x, map.top(), map.right() - x,
             map.bottom() - map.top(), verticalOffset - map.top(), 0);
}
