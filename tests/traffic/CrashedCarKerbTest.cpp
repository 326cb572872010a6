#include "builder/SampleAmbientCars.h"
#include "builder/SampleCars.h"
#include "core/entity/EntityMng.h"
#include "physics/LevelMeshSupport.h"
#include "physics/PhysWorldTestSupport.h"
#include "scene/Transform.h"
#include "traffic/AIAmbientCar.h"
#include "traffic/TrafficSharedState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float kerbX = 2;
constexpr float kerbHeight = 0.15f;
constexpr float quarterTurn = std::numbers::pi_v<float> / 2;

// The bounds of a mesh of the sample data, in its own frame.
Extents meshBounds(const Formats::AgmMeshDesc& mesh) {
    Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    for (const Formats::AgmStreamDesc& stream : mesh.streams)
        for (const Vector3& p : stream.positions) {
            min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
        }
    return Extents::fromMinMax(min, max);
}

// A node that stands for a mesh node by the bounds of its mesh; the car asks for them in its
// tree's frame.
class BoundsTestNode : public Node::Transform {
    BASE_OBJECT(BoundsTestNode)
public:
    Base::RCRef<Base::Object> clone() const override { return new BoundsTestNode(*this); }
    void getBounds(Extents& out, int32_t space, bool) override {
        out = bounds;
        if (space == Node::SpaceParent)
            out.applyTransform(getTransform(Node::SpaceLocal) * bounds.transform);
    }

    Extents bounds;
};

// The high-detail scene of the sample's traffic car of the kind `kind` names: its body and
// wheels where the sample data puts them, each as the bounds of its mesh.
class WheeledTestScn : public Node::Transform {
    BASE_OBJECT(WheeledTestScn)
public:
    static inline std::string kind;

    Base::RCRef<Base::Object> clone() const override { return new WheeledTestScn; }
    void create() override {
        static const std::map<std::string, Formats::AgmMeshDesc> meshes = [] {
            std::map<std::string, Formats::AgmMeshDesc> byName;
            for (auto& [name, mesh] : Builder::ambientCarMeshes()) byName[name] = mesh;
            return byName;
        }();
        const Formats::SceneNodeDesc scene = Builder::ambientCarScene(kind + "Scn");
        for (const Formats::SceneNodeDesc& part : scene.children) {
            const auto* mesh = std::get_if<Formats::SceneMeshDesc>(&part.payload);
            if (!mesh) continue;
            Base::RCRef<HEntity> handle =
                HEntity::spawnLike(Base::Name("BoundsTestNode"), this, 1);
            auto node = Base::dynamicRefCast<BoundsTestNode>(handle->getEntity());
            node->setName(part.name);
            node->setTransform(part.transform, Node::SpaceLocal);
            node->bounds = meshBounds(meshes.at(mesh->geoName));
            node->setParent(Base::RCRef<Node::ITransform>(this));
        }
    }
};

class WheeledTestScn_L : public WheeledTestScn {
    BASE_OBJECT(WheeledTestScn_L)
public:
    Base::RCRef<Base::Object> clone() const override { return new WheeledTestScn_L; }
};

const Builder::SampleCar& sampleCar(const std::string& name) {
    const std::vector<Builder::SampleCar>& cars = Builder::sampleCars();
    return *std::find_if(cars.begin(), cars.end(),
                         [&](const Builder::SampleCar& car) { return car.name == name; });
}

// A road at height 0 up to a kerb along z at kerbX, with the pavement behind it.
std::vector<SurfaceTriangle> roadAndKerb() {
    const float far = 30, h = kerbHeight, k = kerbX;
    return {
        {"road", {Vector3{-far, 0, -far}, Vector3{-far, 0, far}, Vector3{k, 0, far}}},
        {"road", {Vector3{-far, 0, -far}, Vector3{k, 0, far}, Vector3{k, 0, -far}}},
        {"kerb", {Vector3{k, 0, -far}, Vector3{k, 0, far}, Vector3{k, h, far}}},
        {"kerb", {Vector3{k, 0, -far}, Vector3{k, h, far}, Vector3{k, h, -far}}},
        {"pavement", {Vector3{k, h, -far}, Vector3{k, h, far}, Vector3{far, h, far}}},
        {"pavement", {Vector3{k, h, -far}, Vector3{far, h, far}, Vector3{far, h, -far}}},
    };
}

// The depth of the deepest contact with the level that a body has heard of.
class DeepestLevelContact : public Base::RCObject {
public:
    void onContact(Base::RCRef<Base::Event>& event) {
        const auto& contact = static_cast<const EventPhysCollideContact&>(*event);
        if (contact.secondShape->getType() == GeomTypeBSP)
            depth = std::max(depth, contact.contact->depth);
    }
    Base::EventHandler handler() {
        return Base::EventHandler::of<&DeepestLevelContact::onContact>(this);
    }

    float depth = 0;
};

// A crashed traffic car of a sample kind, standing on the road beside a kerb, pushed by a
// steady force at its centre under gravity at 100 steps a second.
class CrashedCarKerb : public PhysWorldTest, public testing::WithParamInterface<const char*> {
protected:
    CrashedCarKerb() {
        TrafficSharedState::reset();
        EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
        readParameter("env", {0, -9.81f, 0});
        world->scene()->addShape(level.shape);
        WheeledTestScn::kind = GetParam();
        handle = HEntity::spawnLike(Base::Name("AIAmbientCar"), nullptr, 1);
        car = Base::dynamicRefCast<AIAmbientCar>(handle->getEntity());
        car->buildCar("WheeledTestScn");
        car->body.addListener(EventPhysCollideContact::staticClassInfo(), deepest->handler());
    }
    ~CrashedCarKerb() override {
        car->setPhysical(false);
        car = nullptr;
        handle = nullptr;
        world->scene()->removeShape(level.shape);
        EntityMng::setInstance(nullptr);
        TrafficSharedState::reset();
    }

    // On the road, its centre at (x, z), turned by heading about the vertical; loose.
    void standAt(float x, float z, float heading) {
        ::Transform placed;
        placed.setRotationY(heading);
        placed.translation = {x, 0, z};
        placed.flags |= ::Transform::Translated;
        car->curNode->setTransform(placed, Node::SpaceLocal);
        car->setPhysical(true);
        dBodyEnable(car->body.body);
        simulate(0.5f);
        deepest->depth = 0;
        lowest = position().y;
    }

    // Pushes for the time given, or until done says so.
    void push(const Vector3& force, float seconds, const std::function<bool()>& done) {
        for (int32_t i = int32_t(seconds / world->step() + 0.5f); i > 0 && !done(); --i) {
            dBodyAddForce(car->body.body, force.x, force.y, force.z);
            world->advance(world->step());
            lowest = std::min(lowest, position().y);
        }
    }

    Vector3 position() const { return car->body.getPose().position; }
    // The centre of one of the sample car's wheels, in the order front left, front right, rear
    // left, rear right.
    Vector3 hubOf(int wheel) const {
        const Vector3 atRest = sample.wheels[size_t(wheel)] + Vector3{0, sample.comHeight, 0};
        return transformPoint(::Transform::fromPose(car->body.getPose()), atRest);
    }
    Vector3 up() const { return car->body.getPose().rotation.toMatrix().row(1); }

    const Builder::SampleCar& sample = sampleCar(GetParam());
    LevelMesh level{roadAndKerb()};
    Base::RCRef<HEntity> handle;
    Base::RCRef<AIAmbientCar> car;
    Base::RCRef<DeepestLevelContact> deepest{new DeepestLevelContact};
    float lowest = 0;  // of the body's origin since it came to rest
};

}  // namespace

BASE_REGISTER_CLASS(BoundsTestNode, "BoundsTestNode", Node::Transform)
BASE_REGISTER_CLASS(WheeledTestScn, "WheeledTestScn", Node::Transform)
BASE_REGISTER_CLASS(WheeledTestScn_L, "WheeledTestScn_L", WheeledTestScn)

// Pushed sideways into the kerb it is stopped by its wheels; pushed along its length it rolls up
// onto the kerb. Either way it sinks into neither the kerb nor the road.
TEST_P(CrashedCarKerb, AKerbStopsOrLiftsItAtItsWheels) {
    const float radius = sample.wheelRadius;
    const float side = sample.wheels[1].x, front = sample.wheels[0].z;
    struct Case {
        const char* push;
        float x, heading;
        std::array<int, 2> leading;  // the wheels that meet the kerb
        bool climbs;
    };
    const Case cases[] = {{"sideways", kerbX - side - radius - 0.05f, 0, {1, 3}, false},
                          {"along", kerbX - front - radius - 0.01f, quarterTurn, {0, 1}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        standAt(c.x, 0, c.heading);
        const float resting = lowest;
        const auto onTheKerb = [&] {
            for (int wheel : c.leading)
                if (hubOf(wheel).y < kerbHeight + radius - 0.01f) return false;
            return true;
        };
        // Once up, the climb is over: at speed the rear wheels would strike the kerb.
        push({10000, 0, 0}, 2, onTheKerb);
        EXPECT_LT(deepest->depth, 0.01f);
        EXPECT_GT(lowest, resting - 0.01f);
        EXPECT_GT(up().y, 0.8f) << "on its wheels";
        EXPECT_EQ(onTheKerb(), c.climbs);
        if (!c.climbs) {
            for (int wheel : c.leading) EXPECT_LT(hubOf(wheel).x, kerbX) << "wheel " << wheel;
        }
        car->setPhysical(false);
    }
}

// On the open road a push along its length rolls it on; the same push across it does not slide
// it.
TEST_P(CrashedCarKerb, RollsAlongItsLengthAndGripsAcross) {
    standAt(-10, 0, 0);
    const Vector3 start = position();
    push({0, 0, 3000}, 1, [] { return false; });
    EXPECT_GT(position().z - start.z, 1);
    const Vector3 rolled = position();
    push({3000, 0, 0}, 1, [] { return false; });
    EXPECT_LT(std::fabs(position().x - rolled.x), 0.05f);
}

// Standing on the road is no crash: its tyres touch the level, as its box did.
TEST_P(CrashedCarKerb, ItsTyresOnTheRoadAreNoCrash) {
    standAt(-10, 0, 0);
    EXPECT_EQ(car->state, AIAmbientCar::Idle);
}

INSTANTIATE_TEST_SUITE_P(LongestAndShortest, CrashedCarKerb, testing::Values("limo", "micro"));
