#pragma once

#include "car/CarSharedState.h"
#include "car/CarWheel.h"
#include "car/CarWheelEvents.h"
#include "car/WheelTrace.h"
#include "core/base/ClassRegistry.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"

#include <gtest/gtest.h>

// A car that answers the four script methods the traces call: every wheel at its own point,
// rolling along +z on flat ground.
class TraceTestCar : public Entity {
    BASE_OBJECT(TraceTestCar)
public:
    static void bindScript(Base::ClassBinder<TraceTestCar>& binder);
    Base::RCRef<Base::Object> clone() const override { return new TraceTestCar; }
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}

    void getWheelOpac(Base::VariantList*, Base::Variant* result) { result->setFloat(opacity); }
    void getWheelSlip(Base::VariantList*, Base::Variant* result) { result->setFloat(slip); }
    void getWheelFrame(Base::VariantList* arguments, Base::Variant* result);
    void getWheelVel(Base::VariantList*, Base::Variant* result) { result->setVector3(velocity); }

    Vector3 position;
    Vector3 velocity{3, 0, 0};
    float opacity = 0.5f;
    float slip = 0.5f;
};

// The traces of one test car, made live through its entity handle, as the game's cars are.
class WheelTraceFixture : public testing::Test {
protected:
    WheelTraceFixture() {
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        carHandle = HEntity::spawnLike(Base::Name("WheelTraceTestCar"), nullptr, 3);
        car = dynamic_cast<TraceTestCar*>(carHandle->entity());
        CarSharedState::reset();
        lastWheelWidth = 0.4f;
        trace->create();
        trace->budget = 4000;
        trace->setUp({car});
        trace->subscribe(Base::ClassRegistry::instance().find(Base::Name("EventCarWheel")));
    }
    ~WheelTraceFixture() override {
        trace->unsubscribe();
        CarSharedState::reset();
        car = nullptr;
        carHandle = nullptr;
        EntityMng::setInstance(nullptr);
    }

    // A wheel of the car starts or stops slipping, sent from the sender given or the car's handle.
    void slip(int32_t wheel, bool begin, Base::Object* sender = nullptr) {
        Base::RCRef<EventCarWheel> event;
        if (begin)
            event = new EventCarWheelBeginSlip;
        else
            event = new EventCarWheelEndSlip;
        event->wheel = wheel;
        Base::Event::send(event, sender ? sender : carHandle.get());
    }
    // Moves the car along +z and runs one frame.
    void drive(float metres, int32_t frames = 1) {
        for (int32_t i = 0; i < frames; ++i) {
            car->position.z += metres;
            trace->step(0);
        }
    }
    const WheelTrace::Slot& slot(int32_t k) const { return trace->records[0].slots[size_t(k)]; }
    const TraceVertex& vertex(size_t i) const { return trace->vertices[i]; }

    Base::RCRef<HEntity> carHandle;
    Base::RCRef<TraceTestCar> car;
    Base::RCRef<WheelTrace> trace{new WheelTrace};
};
