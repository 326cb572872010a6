#pragma once

#include "car/CarHUDFrame.h"
#include "car/HudGeometry.h"
#include "core/base/ClassInfo.h"
#include "core/base/Variant.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "core/res/ResourceTypes.h"
#include "render/RTech.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Car;
class IRender;

// Whatever can tell the HUD where the traffic's agents are: the HUD asks the entity
// "glob\bubble" for this, and draws and counts its police cars.
class IHudAgentSource {
public:
    virtual ~IHudAgentSource() = default;
    virtual std::vector<HudAgent> hudAgents() const = 0;
};

// The driving information over the 3D view, "glob\CarHUD": needles, speed and gear readouts,
// the passenger's timer box and the minimap. It keeps the trip's goals with their 3D markers and
// two captions, and computes how closely the police watch the car.
class CarHUD : public Entity {
    BASE_OBJECT(CarHUD)
public:
    struct TargetMarker {
        Base::RCRef<HEntity> entity;
        bool shown = false;
    };
    // A delivery place in map space (z negated).
    struct MapPlace {
        float x = 0, y = 0, z = 0;
        std::u16string name;
    };
    struct Goal {
        int32_t place = 0;
        int32_t marker = 0;
    };
    // A pop-up text that grows for its duration, then holds.
    struct Caption {
        float duration = 0, hold = 0, elapsed = 0, growth = 0;
        std::u16string text;
        float size = 0;
        bool shown = false;

        // One fixed step of 0.03 s, whatever the frame time.
        void advance();
    };

    static constexpr size_t markerCount = 10;

    // The payload of "res": the seven image names, then the wide text.
    struct Resources {
        std::array<std::string, 7> images;
        std::u16string text;
    };
    // Throws Base::Errors::Simple when the payload ends early.
    static Resources readResources(aistream& in);

    static void bindScript(Base::ClassBinder<CarHUD>& binder);

    Base::RCRef<Base::Object> clone() const override { return new CarHUD(*this); }
    // Takes the places once there are any, and advances the captions.
    void execute() override;
    // The needles, the readouts, the minimap and the timer box over the frame.
    void realize() override;
    void create() override;
    void destroy() override;
    // Lets go of the bound car.
    void start(int32_t) override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    // "res": seven image names and a wide text; the images and the target markers load.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void enable() override;
    void disable() override;

    // The script method "bindCar"(entity handle).
    void bindCar(Base::VariantList* arguments, Base::Variant* result);

    // An empty list empties the map points; names of places are appended, others skipped.
    static void setMapPoints(CarHUD& hud, const std::vector<std::u16string>& names);
    // Appends a goal per named place with its marker in the scene, wider when all are visited.
    static void setGoals(CarHUD& hud, const std::vector<std::u16string>& names, bool visitAll);
    // The single goal of that place; an unknown name only switches the timer box on.
    static void setGoal(CarHUD& hud, const std::u16string& name);
    // -1 removes every goal; a goal outside the list changes nothing.
    static void removeGoal(CarHUD& hud, int32_t index);
    static void showCaption(CarHUD& hud, const std::u16string& text);

    // The bound car while it is live; null otherwise.
    Base::RCRef<Car> liveCar() const;

    float policeAttention = 0;
    std::vector<TargetMarker> markers;
    std::vector<MapPlace> places;
    std::vector<Goal> goals;
    IRender* render = nullptr;
    Base::RCRef<Tech> hudTech, mapTech, crossTech, pointTech, goalTech;
    // "interface\gameLogo", res1 .. res7, "gui\cross".
    std::array<Base::RCRef<ResImage>, 9> images;
    Base::RCRef<HEntity> boundCar;
    int32_t tripMinutes = 0, tripSeconds = 0, tripFare = 0;
    std::u16string goalName;
    bool goalsShown = false;
    Base::RCRef<ResFont> gameFont, mapFont;
    Base::RCRef<Tech> gameFontTech, gameFontYellowTech;
    std::u16string resText;
    bool visible = false;
    Caption destinationCaption, bonusCaption;

private:
    using Frame = CarHUDFrame;

    void hideMarker(TargetMarker& marker);
    void showMarker(TargetMarker& marker, const MapPlace& place, float width);
    void drawDashboard(const Frame& frame, const Car& car);
    void drawTimerBox(const Frame& frame);
    void drawCaptions(const Frame& frame);
    void drawMinimap(const Frame& frame, Car& car);
    void drawPolice(const Frame& frame, const Vector3& carPosition, float roadSpeed);
    void drawPlaces(const Frame& frame);
    // A blinking marker held inside the map; the label is drawn unless clamping moved it and
    // labelWhenClamped is false.
    void drawMarker(const Frame& frame, const Vector3& mapPoint, float& phase,
                    const std::u16string& label, bool labelWhenClamped);
    void drawRotatedQuad(Tech* technique, ResImage* image, float x0, float y0, float x1, float y1,
                         float degrees);
    void drawScreenQuad(Tech* technique, ResImage* image, const std::array<ScreenVertex, 4>& quad);
    // One run of text laid out into the rectangle and drawn that far below its top.
    void drawText(ResFont* font, Tech* technique, float textHeight, const std::u16string& text,
                  float x, float y, float width, float height, float verticalOffset,
                  int32_t align);
    // A map label: the map font from x, cut at the map's rectangle; verticalOffset is the top of
    // its line in window pixels.
    void drawLabel(const Frame& frame, float textHeight, const std::u16string& text, float x,
                   float verticalOffset);
};

// The road speed, m/s, and gear that the HUD shows of a car.
float hudRoadSpeed(const Car& car);
int32_t hudGear(const Car& car);
