/*
 * Checks how sliding wheels become events. The slide speed of a wheel's contact gives a skid level
 * from 0 to 1; update compares the four wheels with their state at the previous call, sends a
 * begin or end event for each change and returns how many slides began. A listening log writes the
 * events down in the order they arrive, so the tests can compare whole sequences.
 */
#include "car/CarWheelContact.h"
#include "car/CarWheelEvents.h"
#include "car/CarWheelSlip.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Variant.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Writes each wheel event as "begin 2" or "end 0", reading the index through the property.
struct SlipLog : Base::EventListener {
    // Subscribing to the base event class brings in both the begin and the end kind.
    SlipLog() { subscribe(Base::ClassRegistry::instance().find(Base::Name("EventCarWheel"))); }
    void receive(const Base::RCRef<Base::Event>& event) override {
        const Base::PropertyInfo* wheel = event->getClassInfo()->findProperty(Base::Name("wheel"));
        Base::Variant index;
        event->getProperty(*wheel, index);
        const bool begin = event->getClassInfo() == EventCarWheelBeginSlip::staticClassInfo();
        lines.push_back((begin ? "begin " : "end ") + std::to_string(index.asInt()));
        EXPECT_EQ(index.tag(), 2u);
        EXPECT_EQ(event->sender().get(), sender);
    }

    // Handed to update as the sender and compared with what each event reports; it stays null in
    // these tests.
    Base::Object* sender = nullptr;
    std::vector<std::string> lines;
};

class CarWheelSlipTest : public ::testing::Test {
protected:
    void slide(int32_t wheel, float vx, float vy = 0) {
        CarWheelContact& c = contacts[size_t(wheel)];
        c.inContact = true;
        c.vx = vx;
        c.vy = vy;
    }
    int32_t frame() {
        return slip.update({&contacts[0], &contacts[1], &contacts[2], &contacts[3]}, log.sender);
    }

    std::array<CarWheelContact, 4> contacts;
    CarWheelSlip slip;
    SlipLog log;
};

TEST(CarSkidLevel, RisesSmoothlyFromTwoTenthsToEightTenthsOfAMetrePerSecond) {
    // The speed is the length of (vx, vy): 0.3 and 0.4 make 0.5, halfway from 0.2 to 0.8, and so
    // give 0.5. Without contact the level is 0 at any speed.
    const struct {
        bool inContact;
        float vx, vy, level;
    } cases[] = {{true, 0, 0, 0},         {true, 0.2f, 0, 0},      {true, 0, -0.5f, 0.5f},
                 {true, 0.3f, 0.4f, 0.5f}, {true, -0.8f, 0, 1},    {true, 3, 4, 1},
                 {false, 3, 4, 0}};
    for (const auto& c : cases) {
        CarWheelContact contact;
        contact.inContact = c.inContact;
        contact.vx = c.vx;
        contact.vy = c.vy;
        EXPECT_NEAR(skidLevel(contact), c.level, 1e-5f) << c.vx << " " << c.vy;
    }
}

TEST_F(CarWheelSlipTest, BeginAndEndAlternateAndComeOnlyOnChange) {
    slide(1, 0.2f);
    EXPECT_EQ(frame(), 0);
    // A slide begins as soon as the level leaves 0: a speed of 0.2 still gives 0, while 0.21 is
    // just above it.
    slide(1, 0.21f);
    EXPECT_EQ(frame(), 1);
    slide(1, 2);
    EXPECT_EQ(frame(), 0);
    slide(1, 0.1f);
    // The first of these frames sends the end; the second must stay silent.
    frame();
    frame();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"begin 1", "end 1"}));
}

TEST_F(CarWheelSlipTest, FourWheelsStartInTheirOrderAndAWheelOffTheGroundEnds) {
    // This order merely fills the contacts. The events come in the order of the wheel indices
    // within one update.
    for (int32_t wheel : {3, 1, 0, 2}) slide(wheel, 0, 1);
    EXPECT_EQ(frame(), 4);
    // The speed stays at 1, so the loss of contact alone ends the slide, and an end does not add
    // to the returned count.
    contacts[2].inContact = false;
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"begin 0", "begin 1", "begin 2", "begin 3", "end 2"}));
}

TEST(EventCarWheel, OnlyTheTwoKindsAreMadeByNameWithWheelZero) {
    EXPECT_FALSE(EventCarWheel::staticClassInfo()->createInstance());
    for (const char* name : {"EventCarWheelBeginSlip", "EventCarWheelEndSlip"}) {
        Base::RCRef<Base::Object> made =
            Base::ClassRegistry::instance().find(Base::Name(name))->createInstance();
        ASSERT_TRUE(made) << name;
        auto& event = static_cast<EventCarWheel&>(*made);
        EXPECT_EQ(event.wheel, 0);
        EXPECT_FALSE(event.sender());
        const Base::PropertyInfo* wheel = made->getClassInfo()->findProperty(Base::Name("wheel"));
        ASSERT_NE(wheel, nullptr);
        made->setProperty(*wheel, Base::intValue(3));
        EXPECT_EQ(event.wheel, 3);
    }
}

}  // namespace
