#pragma once

#include "car/CarController.h"
#include "car/CarDamage.h"
#include "car/CarFit.h"
#include "car/CarModel.h"
#include "car/CarWheelSlip.h"
#include "car/ICarModelListener.h"
#include "core/base/ClassInfo.h"
#include "core/base/Event.h"
#include "core/base/Extents.h"
#include "core/base/Transform.h"
#include "core/base/Variant.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"
#include "render/ITransform.h"
#include "sound/SoundCue.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class GeomBox;
class ResAnimR;

// The player's car: the physical model stepped on the physics world's events, the controls, the
// scene that shows it and the points where passengers board and sit.
class Car : public Entity, public ICarModelListener {
    BASE_OBJECT(Car)
public:
    Car();
    ~Car() override;
    static void bindScript(Base::ClassBinder<Car>& binder);

    Base::RCRef<Base::Object> clone() const override { return new Car; }
    void execute() override {}
    void realize() override {}
    void create() override;
    void destroy() override;
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    // Fits the model to the scene, resets it and moves the car to the level's start.
    void update(int32_t reason) override;
    void enable() override;
    void disable() override;

    // The engine cues follow the gear change: neutral while the clutch is open, the new gear's
    // when it engages.
    void onClutchOpened() override;
    void onGearEngaged() override;
    // A hit sounds above 5 m/s along the normal; a hard one dents the zones near it.
    void onImpact(PhysBody* own, PhysBody* other, const GeomContact& contact) override;
    // The engine cue of the gear and the throttle, pitched by engine speed, every 0.05 s of
    // game time; the throttle is the raw "carThrottle" axis.
    void updateEngineSound();
    void updateEngineSound(float dt, bool throttlePressed);
    // The slip events, sent from the car's entity handle, and the skid cues of the wheels' last
    // contacts.
    void updateSlipEvents();

    // The damage zones of the "Chassis" mesh's parts; the levels start intact.
    void collectDamageParts();
    void refreshDamage() { damage.refresh(); }
    void writeDamage(std::ostream& out) const { damage.write(out); }
    void readDamage(std::istream& in) { damage.read(in); }
    void applyCondition(float condition) { damage.applyCondition(condition); }
    void resetDamage() { damage.reset(); }

    // The scene root, null before "res".
    Base::RCRef<Node::ITransform> root() const;
    const ::Transform& getTransform();
    // Moves the scene and every body of the model.
    void setTransform(const ::Transform& transform);
    ::Transform getBoardingPoint();
    ::Transform getSeatPoint();
    Extents getBounds();
    void enterIdle();
    // The player's car keeps the passenger's figure on its seat.
    void seatPassenger();
    // Shows the driver figure of index 0 to 2 in place of the one shown; other indices do nothing.
    void selectDriver(int32_t index);
    // Sets the car upright on the nearest point of the traffic bubble's road network (where it
    // stands without one) clear of the traffic's cars, 1 m above the ground there.
    void recover();
    // The transform when the car would stand there clear of the traffic's cars; else the nearest
    // clear road point 1 m above the ground, the rotation kept.
    ::Transform clearOfTraffic(const ::Transform& wanted);
    // The centre of mass and axle geometry from the scene's wheel places; throws naming the
    // car's type and the node missing.
    void fitToWheels();

    // The physics handlers.
    void onFrameBegin(Base::RCRef<Base::Event>& event);
    void onStepEnd(Base::RCRef<Base::Event>& event);
    void onFrameEnd(Base::RCRef<Base::Event>& event);
    void step(float time, float dt);
    void frameUpdate();

    // The skid-mark opacity of a wheel in the last physics step.
    float wheelOpacity(int32_t wheel) const;

    struct Wheel {
        CarWheel* wheel = nullptr;
        std::unique_ptr<Sound::SoundCue> skidCue;
    };

    bool inputHeld = false;
    bool paused = false;
    float comHeight = 0;
    float frontLoad = 0;
    float rearLoad = 0;
    Base::RCRef<HEntity> scene;
    Base::RCRef<CarModel> model;
    std::unique_ptr<CarController> controller;
    std::array<Wheel, 4> wheels;
    CarWheelSlip slip;
    Base::RCRef<GeomBox> bodyBox;
    std::vector<std::unique_ptr<Sound::SoundCue>> idleCues, driveCues, hitCues;
    int32_t currentIdleCue = 0;
    int32_t currentDriveCue = 0;
    int32_t nextHitCue = 0;
    float engineSoundClock = 0;
    float lastEngineSoundTime = 0;
    CarDamage damage;
    Base::RCRef<ResAnimR> sceneAnimation;
    float idleTime = 0;
    bool idlePlaying = false;
    bool enabled = false;
    ::Transform placement;
    ::Transform boardingPoint;
    ::Transform seatPoint;
    int32_t charValue = 0;
    std::string leaveAnimation, boardAnimation, payAnimation;
    bool pedestrianKilled = false;
    std::array<Base::RCRef<Node::ITransform>, 3> driverNodes;
    int32_t currentDriver = -1;

private:
    void readResources(aistream& in);
    void readPlacement(aistream& in);
    void readPassengerPoints(aistream& in);
    void updateIdleAnimation();
    void updateWheelNodes();
    void updateSkidCues(const std::array<bool, 4>& wasSlipping);
    void playHit(float impact);
    float engineRpm() const;
    Vector3 soundPosition() const;
    void makeBodyBox();
    ::Transform roadPlace(const Vector3& near, const Matrix3& rotation);
    // The car's box in its own frame: the body's, or the scene's bounds before it has one.
    Extents footprint();
    // The wheel of a script method's first argument; throws naming the method outside 0-3.
    const CarWheel& scriptWheel(const Base::VariantList* arguments, const char* method) const;
    std::string typeName() const;

    void getViewAim(Base::VariantList* arguments, Base::Variant* result);
    void getWheelSlip(Base::VariantList* arguments, Base::Variant* result);
    void getWheelOpac(Base::VariantList* arguments, Base::Variant* result);
    void getWheelFrame(Base::VariantList* arguments, Base::Variant* result);
    void getWheelVel(Base::VariantList* arguments, Base::Variant* result);
    void getWheelMtl(Base::VariantList* arguments, Base::Variant* result);
    void getWheelWidth(Base::VariantList* arguments, Base::Variant* result);
};
