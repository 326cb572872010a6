/*
 * Sets up pedestrians beside a stopped player's car and replaces the game around them with a
 * recording host. The fixture's constructor resets the shared singletons, installs the host and
 * builds the car; its destructor takes the host out and resets them again. A test sets the host's
 * plain fields to choose what the pedestrians are told, acts, and then reads the host's vectors to
 * see what they asked for.
 */
#pragma once

#include "car/Car.h"
#include "car/CarHUD.h"
#include "car/CarSharedState.h"
#include "core/base/Random.h"
#include "formats/CharacterDataWriter.h"
#include "game/Character.h"
#include "game/DeliveryPlacesMap.h"
#include "game/OrderGenerator.h"
#include "game/CharacterState.h"
#include "game/GameProcess.h"
#include "game/PassengerHost.h"
#include "game/PlayerStats.h"
#include "game/RideStates.h"
#include "game/WorldObjectsTestSupport.h"
#include "game/Zones.h"

#include <string>
#include <utility>
#include <vector>

// A car body 1.8 m wide and 4.2 m long: its contact radius is 0.9 m.
class PedestrianTestCarBody : public Node::Transform {
    BASE_OBJECT(PedestrianTestCarBody)
public:
    // The clone is a fresh body: this one's transform is not carried over.
    Base::RCRef<Base::Object> clone() const override { return new PedestrianTestCarBody; }
    void getBounds(Extents& out, int32_t, bool) override {
        out = Extents{};
        out.halfExtents = {0.9f, 0.7f, 2.1f};
    }
};

// The game as the pedestrians see it, recording what they ask of it.
class FakePassengerHost : public PassengerHost {
public:
    struct Fine {
        std::u16string text;
        int32_t fine = 0;
    };

    bool isDriving() override { return driving; }
    CarHUD* hud() override { return hudObject.get(); }
    int32_t carIndex() override { return index; }
    float carCondition() override { return condition; }
    std::string carKey() override { return key; }
    // Stores a copy of the order, so a later change to the pedestrian's own order leaves the
    // record as it was shown.
    void showTaskBriefing(const Order& order, int32_t money) override {
        briefings.push_back({order, money});
    }
    void showResults(const RideResults& shown) override { results.push_back(shown); }
    void showFinesResult(const std::u16string& text, int32_t fine) override {
        fines.push_back({text, fine});
    }
    int32_t pendingViolations() override { return violations; }
    // Counting clears the pending number, so pendingViolations gives 0 afterwards until the test
    // sets violations again.
    void countViolation(int32_t mark) override {
        marks.push_back(mark);
        violations = 0;
    }
    void playUiSound(const std::string& name) override { uiSounds.push_back(name); }

    // The answers the pedestrians get, which a test may change at any point. The vectors further
    // down gain one entry per call, in call order.
    bool driving = true;
    int32_t index = 0;
    float condition = 1;
    std::string key = "hatch";
    int32_t violations = 0;
    Base::RCRef<CarHUD> hudObject{new CarHUD};
    std::vector<std::pair<Order, int32_t>> briefings;
    std::vector<RideResults> results;
    std::vector<Fine> fines;
    std::vector<int32_t> marks;
    std::vector<std::string> uiSounds;
};

// Pedestrians beside a car standing at the origin, facing +z, with its boarding point 1.5 m to
// its left and its seat inside; the player's car, stopped.
class PedestrianTest : public WorldObjectsTest {
protected:
    PedestrianTest() {
        CarSharedState::reset();
        GameProcess::reset();
        PlayerStats::reset();
        // The host is a member, so it already exists when the constructor's body takes its
        // address.
        PassengerHost::set(&host);
        // A fixed seed makes the random draws of a test repeat from run to run.
        Base::srand(1);
        car->model = CarModel::create();
        car->scene = HEntity::spawnLike(Base::Name("PedestrianTestCarBody"), nullptr, 1);
        handles.push_back(car->scene);
        car->boardingPoint = placedAt({-1.5f, 0, 0});
        car->seatPoint = placedAt({-0.4f, 0.3f, 0.2f});
        car->boardAnimation = "sitIn";
        car->payAnimation = "pay";
        car->leaveAnimation = "getOut";
        moveCar({0, 0, 0});
        CarSharedState::instance().playerCar = car;
        zone.name = "centre";
        zone.index = 0;
    }
    ~PedestrianTest() override {
        // Taken out while the host still exists: the members are destroyed after this body, and
        // the registered pointer would then dangle.
        PassengerHost::set(nullptr);
        CarSharedState::reset();
        GameProcess::reset();
        PlayerStats::reset();
        // Seeded again so that the number of draws one test makes does not shift the sequence of
        // the next.
        Base::srand(1);
    }

    // A pedestrian standing at the ground point, at full detail, in the zone "centre".
    Base::RCRef<Character> pedestrian(const Vector3& at, const Formats::CharacterTypeDesc& type = {
                                                             "WorldObjectTestBox", "man", 1.0f,
                                                             0.5f, 0, -1}) {
        Base::RCRef<HEntity> handle = HEntity::spawnLike(Base::Name("Character"), nullptr, 1);
        handles.push_back(handle);
        Base::RCRef<Character> character = Base::dynamicRefCast<Character>(handle->getEntity());
        // The description is encoded and then read by init, so the pedestrian is built from bytes
        // in the data format and not by setting its fields.
        const std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeCharacterType(out, type); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        character->init(in, Base::Name("res"), Entity::Fresh);
        character->setTransform(placedAt(at));
        // Copied after setTransform, so the spawn place is the given point; taken earlier, it
        // would be whatever transform init left.
        character->spawnTransform = character->transform;
        character->setLod(0);
        character->update(0);
        character->zone = &zone;
        return character;
    }

    // The state's index in the shared table.
    static int32_t stateOf(const Character& character) {
        const std::vector<CharacterState*>& table = CharacterStates::table();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i] && table[i] == character.state) return int32_t(i);
        return -1;
    }

    void driveAt(float metresPerSecond) {
        // Only the shaft speed changes and the car stays where it is. For example, 6 m/s is stored
        // as 20.
        car->model->driveLine.filteredShaftSpeed = metresPerSecond / 0.3f;
    }
    // The car's scene only: its model has no bodies in the world.
    void moveCar(const Vector3& to) {
        car->root()->setTransform(placedAt(to), Node::SpaceLocal);
        car->root()->execute();
    }

    // A one-place order to a place of the HUD, of that many minutes.
    Order orderTo(const std::u16string& name, const Vector3& at, float minutes,
                  int32_t condition = Order::NoCondition) {
        // The HUD's list holds z with the opposite sign: an order to z = 20 adds a place at -20,
        // while the order's own position keeps 20. Each call adds another place.
        host.hudObject->places.push_back({at.x, at.y, -at.z, name});
        Order order;
        order.name = name;
        // The same name as the fixture's zone, in which pedestrian() puts its characters.
        order.zoneName = "centre";
        order.position = at;
        order.time = minutes;
        order.kind = Order::OnePlace;
        order.condition = condition;
        order.violationsLeft = 3;
        order.value = 1;
        return order;
    }

    FakePassengerHost host;
    Base::RCRef<Car> car{new Car};
    // Pedestrians hold its address and not a copy, so a change made here by a test shows in all of
    // them.
    Zone zone;
};
