// The passenger stays inside the car he boards, in every car of the catalogue: no limb of his
// figure stands above the roof or out through the sides or the ends of the cabin while he sits
// in, rides, pays and gets out, in the real game; once he has paid or got out he stands up
// beside the car, not in it.
#include "builder/CarBodyProfile.h"
#include "builder/SampleCarData.h"
#include "car/Car.h"
#include "core/entity/EntityMng.h"
#include "game/Character.h"
#include "game/CharacterState.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/ObjManager.h"
#include "render/ITransform.h"
#include "support/FarOrder.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

Vector3 through(const ::Transform& t, const Vector3& p) {
    return p * t.matrix + t.translation;
}

Base::RCRef<Node::ITransform> nodeOf(const Base::RCRef<HEntity>& handle) {
    return Base::dynamicRefCast<Node::ITransform>(HEntity::entityOf(handle));
}

// The corners of every limb box of the subtree, in world space.
void limbCorners(Node::ITransform& node, std::vector<Vector3>& corners) {
    if (node.getKind() == Node::KindMesh) {
        Extents box;
        node.getBounds(box, Node::SpaceWorld, false);
        const Vector3& h = box.halfExtents;
        for (int32_t i = 0; i < 8; ++i)
            corners.push_back(through(
                box.transform, {i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z}));
    }
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (const Base::RCRef<Node::ITransform> child = node.getChild(i))
            limbCorners(*child, corners);
}

// How far a point of the body mesh's frame lies outside the cabin the drivers sit in: between
// the sides (less 0.1 m), the underside and the roof, the rear window's foot and the
// windscreen's; 0 inside.
float outsideCabin(const Builder::BodyProfile& body, const Vector3& p) {
    const float outs[] = {std::fabs(p.x) - (body.half.x - 0.1f), body.sill - p.y, p.y - body.roof,
                          body.roofEnd - p.z, p.z - body.windscreenBase};
    return std::max(0.0f, *std::max_element(std::begin(outs), std::end(outs)));
}

// How deep a point of the body mesh's frame lies in the body above the seat, where a figure
// standing up would have its head through the roof: within the body box's sides and ends,
// between the seat and the roof; 0 outside.
float inBodyAboveSeat(const Builder::BodyProfile& body, float seat, const Vector3& p) {
    const float ins[] = {body.half.x - std::fabs(p.x), p.y - seat, body.roof - p.y,
                         body.front - p.z, p.z - body.rear};
    return std::max(0.0f, *std::min_element(std::begin(ins), std::end(ins)));
}

class PassengerInsideTheCar : public testing::Test {
protected:
    // The pedestrian of the level nearest the car.
    Base::RCRef<Character> pedestrianNearTheCar() {
        const auto objects = Base::dynamicRefCast<ObjManager>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\objManager"))));
        Base::RCRef<Character> nearest;
        float best = 1e9f;
        if (!objects) return nearest;
        const Vector3 at = harness.car()->getTransform().translation;
        for (const Base::RCRef<HEntity>& handle : objects->objects)
            if (const auto character = Base::dynamicRefCast<Character>(handle->getEntity()))
                if (const float d = (character->position() - at).length(); d < best) {
                    best = d;
                    nearest = character;
                }
        return nearest;
    }

    // Frames while the pedestrian is in a state of a ride, the deepest point of his figure
    // outside the cabin, as each frame left it, kept per state; ends when he stands again.
    // The deepest point of the figure outside the cabin, in the body mesh's frame.
    struct Worst {
        float depth = 0;
        Vector3 at;
        int32_t frame = 0;  // of the state
    };

    void followUntilStanding(Character& passenger, const Builder::BodyProfile& body,
                             std::map<std::string, Worst>& worst) {
        const Base::RCRef<Node::ITransform> chassis = chassisNode();
        ASSERT_TRUE(chassis);
        const char* stateName = nullptr;
        int32_t stateFrame = 0;
        for (int32_t frame = 0; frame < 600; ++frame) {
            harness.frames(1);
            // A ride lasts a few frames here: it is the seat the car keeps him on that counts.
            const std::vector<CharacterState*>& table = CharacterStates::table();
            if (passenger.state == table[Ride] && ++rideFrames_ > 20) {
                rideFrames_ = 0;
                passenger.setState(leaveBy_);
                harness.frames(1);
            }
            const char* name = passenger.state == table[SitIn]      ? "sitting in"
                               : passenger.state == table[Ride]     ? "riding"
                               : passenger.state == table[Pay]      ? "paying"
                               : passenger.state == table[LeaveCar] ? "getting out"
                                                                    : nullptr;
            if (!name) return;
            const ::Transform toBody = chassis->getTransform(Node::SpaceWorld).inverse();
            std::vector<Vector3> corners;
            if (const Base::RCRef<Node::ITransform> figure = nodeOf(passenger.hiNode))
                limbCorners(*figure, corners);
            ASSERT_FALSE(corners.empty());
            if (name != stateName) stateFrame = 0;
            stateName = name;
            Worst& deepest = worst[name];
            for (const Vector3& corner : corners) {
                const Vector3 at = through(toBody, corner);
                if (const float depth = outsideCabin(body, at); depth > deepest.depth)
                    deepest = {depth, at, stateFrame};
            }
            ++stateFrame;
        }
        FAIL() << "the passenger did not stand again";
    }

    // After the ride, the pedestrian for two seconds by the car that waits: where he stood up
    // in the body mesh's frame, the deepest point of his figure in the body above the seat, the
    // frames he was in it, the highest his head stood over the roof then, the frames he stood
    // before he left the standing state, and the state he ends in.
    struct AfterTheRide {
        Vector3 stoodUpAt;
        Worst deepest;
        int32_t framesIn = 0;
        float headOverRoof = -1e9f;
        int32_t framesStanding = 0;
        int32_t state = -1;
    };

    AfterTheRide followAfterTheRide(Character& passenger, const Builder::BodyProfile& body) {
        const float seat = Builder::driverSeat(body).hip.y;
        const std::vector<CharacterState*>& table = CharacterStates::table();
        AfterTheRide after;
        bool standing = true;
        for (int32_t frame = 0; frame < 120; ++frame) {
            const ::Transform toBody = chassisNode()->getTransform(Node::SpaceWorld).inverse();
            if (frame == 0) after.stoodUpAt = through(toBody, passenger.position());
            standing = standing && passenger.state == table[Standing];
            if (standing) ++after.framesStanding;
            std::vector<Vector3> corners;
            if (const Base::RCRef<Node::ITransform> figure = nodeOf(passenger.hiNode))
                limbCorners(*figure, corners);
            float deepest = 0, head = -1e9f;
            Vector3 deepestAt;
            for (const Vector3& corner : corners) {
                const Vector3 at = through(toBody, corner);
                head = std::max(head, at.y - body.roof);
                if (const float depth = inBodyAboveSeat(body, seat, at); depth > deepest) {
                    deepest = depth;
                    deepestAt = at;
                }
            }
            if (deepest > 0) {
                ++after.framesIn;
                after.headOverRoof = std::max(after.headOverRoof, head);
            }
            if (deepest > after.deepest.depth) after.deepest = {deepest, deepestAt, frame};
            harness.frames(1);
        }
        after.state =
            int32_t(std::find(table.begin(), table.end(), passenger.state) - table.begin());
        return after;
    }

    Base::RCRef<Node::ITransform> chassisNode() {
        const Base::RCRef<Node::ITransform> root = harness.car()->root();
        if (!root) return nullptr;
        int32_t position = 0;
        return root->findNextByName(position, "Chassis", -1);
    }

    GameHarness harness;
    int32_t leaveBy_ = Pay;
    int32_t rideFrames_ = 0;
};

// Each car of the catalogue in turn from the garage to the start; the pedestrian nearest it at
// its boarding point sits in, rides on an order to far away and pays, then sits in again and
// gets out.
TEST_F(PassengerInsideTheCar, SitsInRidesPaysAndGetsOutInsideEveryCar) {
    ASSERT_TRUE(harness.startNewGame(0, true));
    Game& game = harness.game();
    std::vector<CarCatalogEntry>& catalogue = GameProcess::instance().catalogue;
    ASSERT_FALSE(catalogue.empty());
    for (size_t index = 0; index < catalogue.size(); ++index) {
        const std::string context = game.carContextNames.at(index);
        SCOPED_TRACE(context);
        const Builder::SampleCar* sample = Builder::carOfContext(context);
        ASSERT_NE(sample, nullptr);
        const Builder::BodyProfile body(*sample);
        catalogue[index].owned = true;
        game.carIndex = int32_t(index);
        game.showGarage();
        ASSERT_TRUE(harness.playLevel());
        if (AIBubble* traffic = AIBubble::instance()) traffic->active = false;
        harness.frames(30);
        Car& car = *harness.car();
        const Base::RCRef<Character> passenger = pedestrianNearTheCar();
        ASSERT_TRUE(passenger);

        const Order far = farOrder(car);
        std::map<std::string, Worst> worst;
        std::map<std::string, AfterTheRide> after;
        for (const int32_t leaving : {Pay, LeaveCar}) {
            leaveBy_ = leaving;
            passenger->order = far;
            passenger->fare = passenger->baseFare = 100;
            passenger->setTransform(car.getBoardingPoint());
            passenger->setState(SitIn);
            followUntilStanding(*passenger, body, worst);
            if (HasFatalFailure()) return;
            after[leaving == Pay ? "paid" : "got out"] = followAfterTheRide(*passenger, body);
            // Back where he was placed, as the level brings its served pedestrians back.
            passenger->resetToSpawn();
        }
        for (const char* state : {"sitting in", "riding", "paying", "getting out"}) {
            ASSERT_TRUE(worst.count(state)) << state << " never seen";
            const Worst& deepest = worst[state];
            EXPECT_EQ(deepest.depth, 0.0f)
                << state << ", frame " << deepest.frame << ": m outside the cabin at "
                << deepest.at.x << ", " << deepest.at.y
                << ", " << deepest.at.z << "; the cabin within " << body.half.x - 0.1f
                << " of the middle, from " << body.sill << " to " << body.roof << " up and "
                << body.roofEnd << " to " << body.windscreenBase << " along";
        }
        for (const auto& [how, stood] : after) {
            EXPECT_EQ(stood.state, Standing) << "having " << how;
            // On the right, the pavement's side, where he got in.
            EXPECT_GT(stood.stoodUpAt.x, body.half.x) << "having " << how;
            EXPECT_EQ(stood.deepest.depth, 0.0f)
                << "having " << how << ", stood up at " << stood.stoodUpAt.x << ", "
                << stood.stoodUpAt.y << ", " << stood.stoodUpAt.z << "; m in the body at "
                << stood.deepest.at.x << ", " << stood.deepest.at.y << ", " << stood.deepest.at.z
                << " in frame " << stood.deepest.frame << "; in it for " << stood.framesIn
                << " frames of 120, the head up to " << stood.headOverRoof
                << " m over the roof; standing for " << stood.framesStanding
                << " frames; the body within " << body.half.x << " of the middle, " << body.rear
                << " to " << body.front << " along, the roof at " << body.roof;
        }
        ASSERT_TRUE(harness.towToGarage());
        ASSERT_EQ(harness.state(), InGarage);
    }
}

}  // namespace
