#pragma once

#include "core/base/Event.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "core/res/ResourceTypes.h"
#include "render/ITransform.h"

#include <cstdint>
#include <string>
#include <vector>

// The garage showroom: one car scene at a time beside the showroom scene, one of the three
// character figures of that car shown, and a camera flying along the showroom's animated paths,
// which places the view every frame while the garage is on screen.
class Garage : public Entity, public Base::EventListener {
    BASE_OBJECT(Garage)
public:
    // The figures, and the cars' scenes, that selectVariant and selectCar take.
    static constexpr int32_t variantCount = 3;

    Base::RCRef<Base::Object> clone() const override;
    // The camera step.
    void execute() override;
    void realize() override {}
    void enable() override {}
    void disable() override {}
    void destroy() override;
    // "main" spawns the showroom and the car scenes, with their figures hidden.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    // Keeps "garage\Camera".
    void update(int32_t reason) override;
    // The dispatcher's events: the camera clip's come through its own handler instead.
    void receive(const Base::RCRef<Base::Event>&) override {}

    void show();
    void hide();
    // Indexes outside the car scenes, or outside the figures, change nothing.
    void selectCar(int32_t index);
    void selectVariant(int32_t index);
    // Starts the camera clip unless it is the one playing.
    void setCameraAnim(const std::string& name);
    // The camera clip's time events: its successor starts on the next step.
    void onAnimEvent(Base::RCRef<Base::Event>& event);
    // The first animation found in each car scene and in the showroom scene.
    void refreshAnimations();

    std::vector<std::string> carSceneTypes;
    // Per car scene, its figures "char1" to "char3"; null where the scene has none.
    std::vector<std::vector<Base::RCRef<Node::ITransform>>> variants;
    int32_t currentCar = 0;
    int32_t selectedVariant = 0;
    bool shown = false;
    Base::RCRef<HEntity> garageScene;
    Base::RCRef<HEntity> garageCamera;
    std::vector<Base::RCRef<HEntity>> carScenes;
    std::vector<Base::RCRef<ResAnimR>> carAnimations;
    std::string cameraAnimName;
    Base::RCRef<ResAnimR> currentCarAnimation;
    Base::RCRef<ResAnimR> cameraAnimation;
    bool carShown = false;
    std::string queuedAnimName;

private:
    void hideCar();
    // The render camera at the showroom's "camera" node, where the camera clip now has it.
    void placeCamera();
    // Starts or stops the car camera placing the view, when "glob\Camera" is live.
    static void setCarCameraActive(bool active);

    bool cameraMissingTold_ = false;
};
