/*
 * Checks the light node through its setters and getters: its defaults, how colour, type and
 * attenuation adjust one another, how far the light reaches and how its direction is set. The
 * table-driven tests build a new light for each row, so no row sees what an earlier one set. The
 * reach tests rest on one rule: at distance d the light gives intensity / (c + l d + q d^2), with
 * (c, l, q) the attenuation. Cone and penumbra are full opening angles, so half of each is
 * compared with the angle off the axis.
 */
#include "core/base/MathTestHelpers.h"
#include "scene/Light.h"
#include "scene/NodeTestSupport.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

using Base::RCRef;
using Node::ILight;
using Node::Light;

constexpr float pi = std::numbers::pi_v<float>;

class LightTest : public NodeTest {
protected:
    // A light at the origin shining along its z axis.
    RCRef<Light> light(int32_t type, float intensity, std::array<float, 3> attenuation) {
        RCRef<Light> made = make<Light>("light", "Light");
        // The type goes in before the attenuation because setting a type can reset the attenuation
        // to (1, 0, 0).
        made->setLightType(type);
        made->setIntensity(intensity);
        made->setAttenuation(attenuation[0], attenuation[1], attenuation[2]);
        return made;
    }
};

}  // namespace

TEST_F(LightTest, ACreatedLightIsDrawnWhiteUnattenuatedWithTheFullCone) {
    RCRef<Light> made = make<Light>("made", "Light");
    EXPECT_EQ(made->getKind(), Node::KindLight);
    EXPECT_EQ(made->getFlags(), uint32_t(Node::FlagDrawn));
    EXPECT_EQ(made->getColor().a, 0.0f);
    EXPECT_EQ(made->getColor().r, 1.0f);
    EXPECT_EQ(made->getIntensity(), 1.0f);
    EXPECT_EQ(made->getAttenuation(), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(made->getConeAngle(), ILight::fullCone);
    EXPECT_EQ(made->getPenumbraAngle(), ILight::fullCone);
    // A pick returns a fraction of the given segment, so 2, beyond its end at 1, means that
    // nothing was hit.
    EXPECT_EQ(made->rayPick({0, 0, -1}, {0, 0, 1}), 2.0f);
}

TEST_F(LightTest, ColourKeepsItsLargestComponentAtOneAndTheRestInTheIntensity) {
    // Colours are listed as alpha, red, green, blue. The largest of red, green and blue is divided
    // out of all four components and multiplied into the intensity of 3: in the first row 0.5
    // turns (0.5, 0.25, 0.5) into (1, 0.5, 1) and leaves 1.5. Black has nothing to divide by, so
    // it is kept as white with intensity 0.
    struct Case {
        Color given;
        Color kept;
        float intensity;
    } cases[] = {
        {{0, 0.5f, 0.25f, 0.5f}, {0, 1, 0.5f, 1}, 1.5f},
        {{1, 0, 0, 0}, {0, 1, 1, 1}, 0},
        {{0.5f, 2, 1, 4}, {0.125f, 0.5f, 0.25f, 1}, 12},
    };
    for (const Case& test : cases) {
        RCRef<Light> lamp = make<Light>("lamp", "Light");
        lamp->setIntensity(3);
        lamp->setColor(test.given);
        const Color& kept = lamp->getColor();
        EXPECT_EQ(kept.a, test.kept.a);
        EXPECT_EQ(kept.r, test.kept.r);
        EXPECT_EQ(kept.g, test.kept.g);
        EXPECT_EQ(kept.b, test.kept.b);
        EXPECT_EQ(lamp->getIntensity(), test.intensity);
    }
}

TEST_F(LightTest, TheTypeResetsTheConeAndTheAttenuationOfTypesThatHaveNone) {
    struct Case {
        int32_t type;
        float cone;
        std::array<float, 3> attenuation;
    } cases[] = {
        {ILight::Directional, ILight::fullCone, {1, 0, 0}},
        {ILight::Point, ILight::fullCone, {0.5f, 2, 3}},
        {ILight::Spot, 0.3f, {0.5f, 2, 3}},
    };
    for (const Case& test : cases) {
        RCRef<Light> lamp = make<Light>("lamp", "Light");
        // Every row starts from the same narrow cone and attenuation, so a value that differs
        // after setLightType was reset by it. Only the spot keeps the cone, and only the
        // directional light loses the attenuation. The negative inputs come back as 0.5 and 3: the
        // sign is dropped, not clamped to 0.
        lamp->setConeAngle(0.3f);
        lamp->setPenumbraAngle(0.3f);
        lamp->setAttenuation(-0.5f, 2, -3);  // kept non-negative
        lamp->setLightType(test.type);
        EXPECT_EQ(lamp->getLightType(), test.type);
        EXPECT_EQ(lamp->getConeAngle(), test.cone);
        EXPECT_EQ(lamp->getPenumbraAngle(), test.cone);
        EXPECT_EQ(lamp->getAttenuation(), test.attenuation);
    }
}

TEST_F(LightTest, RangeIsWhereTheAttenuatedIntensityFallsToTheThreshold) {
    // The range solves intensity / (c + l d + q d^2) = threshold for d. In the mixed row 7 / (1 +
    // 2 + 4) = 1, so d is 2. Constant attenuation never falls with distance: the range is
    // unlimited while the intensity is above the threshold and 0 once it is equal or below.
    struct Case {
        const char* what;
        int32_t type;
        float intensity;
        std::array<float, 3> attenuation;
        float threshold;
        float range;
    } cases[] = {
        {"constant attenuation, below", ILight::Point, 2, {1, 0, 0}, 1, FLT_MAX},
        {"constant attenuation, at", ILight::Point, 2, {1, 0, 0}, 2, 0},
        {"quadratic", ILight::Point, 4, {0, 0, 1}, 1, 2},
        {"linear", ILight::Spot, 4, {0, 1, 0}, 1, 4},
        {"mixed", ILight::Point, 7, {1, 1, 1}, 1, 2},
        {"directional, below", ILight::Directional, 2, {1, 0, 0}, 1, FLT_MAX},
        {"directional, above", ILight::Directional, 2, {1, 0, 0}, 3, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RCRef<Light> lamp = light(test.type, test.intensity, test.attenuation);
        EXPECT_NEAR(lamp->rangeFor(test.threshold), test.range, 1e-5f);
        // Clearing the drawn flag switches the light off, which brings its range to 0 whatever the
        // row expected before.
        lamp->setFlags(0, Node::FlagDrawn, false);
        EXPECT_EQ(lamp->rangeFor(test.threshold), 0.0f);
    }
}

TEST_F(LightTest, ASpotReachesSpheresInsideItsOuterConeOrReachingIntoIt) {
    auto offAxis = [](float degrees, float distance) {
        const float angle = degrees * pi / 180;
        return Vector3{distance * std::sin(angle), 0, distance * std::cos(angle)};
    };
    // The outer half angle is 45 degrees. A centre 10 away and 80 degrees off the axis is 10 *
    // sin(35 degrees), about 5.7, from the cone's edge, so a radius of 6 touches the cone and 0.1
    // does not. With intensity 4 and quadratic falloff the range at threshold 1 is 2: a sphere at
    // distance 5 needs a radius above 3.
    struct Case {
        const char* what;
        int32_t type;
        std::array<float, 3> attenuation;
        Vector3 centre;
        float radius;
        bool reached;
    } cases[] = {
        {"30 degrees off the axis", ILight::Spot, {1, 0, 0}, offAxis(30, 10), 0.1f, true},
        {"a small sphere 80 degrees off", ILight::Spot, {1, 0, 0}, offAxis(80, 10), 0.1f, false},
        {"a large sphere 80 degrees off", ILight::Spot, {1, 0, 0}, offAxis(80, 10), 6, true},
        {"behind the spot", ILight::Spot, {1, 0, 0}, offAxis(180, 10), 1, false},
        {"a point light all around", ILight::Point, {1, 0, 0}, offAxis(180, 10), 0.1f, true},
        {"beyond the range", ILight::Point, {0, 0, 1}, offAxis(0, 5), 2.9f, false},
        {"reaching into the range", ILight::Point, {0, 0, 1}, offAxis(0, 5), 3.1f, true},
        {"at the light", ILight::Spot, {1, 0, 0}, {}, 0.1f, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        RCRef<Light> lamp = light(test.type, 4, test.attenuation);
        if (test.type == ILight::Spot) {
            lamp->setConeAngle(pi / 4);
            lamp->setPenumbraAngle(pi / 2);
        }
        EXPECT_EQ(lamp->affectsSphere(test.centre, test.radius, 1), test.reached);
        lamp->setFlags(0, Node::FlagDrawn, false);
        EXPECT_FALSE(lamp->affectsSphere(test.centre, test.radius, 1));
    }
    // A directional light has no place to measure from, so only its intensity counts; an intensity
    // equal to the threshold does not reach.
    RCRef<Light> sun = light(ILight::Directional, 2, {1, 0, 0});
    EXPECT_TRUE(sun->affectsSphere({}, 1, 1));
    EXPECT_FALSE(sun->affectsSphere({}, 1, 2));
}

TEST_F(LightTest, IntensityFallsWithDistanceAndAcrossTheSpotsPenumbra) {
    RCRef<Light> point = light(ILight::Point, 4, {0, 0, 1});
    point->setPosition({0, 0, 10}, Node::SpaceWorld);
    EXPECT_FLOAT_EQ(point->intensityAt({0, 2, 10}), 1);

    RCRef<Light> spot = light(ILight::Spot, 4, {1, 0, 0});
    spot->setConeAngle(pi / 3);
    spot->setPenumbraAngle(pi / 2);
    // The falloff between the two edges is linear in the cosine, not in the angle. Halfway between
    // cos(30 degrees) and cos(45 degrees) the spot therefore gives half of its 4. The sine
    // completes a unit vector, which puts the sample at distance 1 in that direction.
    const float inner = std::cos(pi / 6), outer = std::cos(pi / 4), between = (inner + outer) / 2;
    const float sine = std::sqrt(1 - between * between);
    EXPECT_FLOAT_EQ(spot->intensityAt({0, 0, 5}), 4);
    EXPECT_NEAR(spot->intensityAt({sine, 0, between}), 2, 1e-4f);
    EXPECT_EQ(spot->intensityAt({1, 0, 0}), 0);
    // At the light itself there is no direction to compare with the axis, and the full intensity
    // applies.
    EXPECT_FLOAT_EQ(spot->intensityAt({}), 4);
    EXPECT_EQ(light(ILight::Directional, 3, {1, 1, 1})->intensityAt({100, 0, 0}), 3);
}

TEST_F(LightTest, DirectionTurnsTheNodeWithoutRollAndKeepsItsScale) {
    struct Case {
        Vector3 direction;
        Vector3 scale;
    } cases[] = {
        {{0, 0, 1}, {1, 1, 1}},
        {{1, -1, 0}, {1, 1, 1}},
        {{0, -1, 0}, {1, 1, 1}},  // straight down: no horizontal part
        {{0.3f, -0.8f, -0.5f}, {2, 3, 0.5f}},
    };
    for (const Case& test : cases) {
        RCRef<Light> lamp = make<Light>("lamp", "Light");
        // The node starts out rotated, scaled and moved, so the checks below show what
        // setDirection replaces (the rotation) and what it must leave alone (the scale and the
        // translation).
        lamp->setTransform(placement(test.scale, {0.4f, 0.2f, 0.9f}, {1, 2, 3}), Node::SpaceLocal);
        lamp->setDirection(test.direction, Node::SpaceLocal);
        expectNear(lamp->getDirection(Node::SpaceLocal), test.direction.normalized(), 1e-5f);
        const ::Transform& t = lamp->getTransform(Node::SpaceLocal);
        expectNear(t.translation, {1, 2, 3}, 0);
        // Row 0 of the matrix is the right axis, and no height in it means no roll. This must hold
        // for the straight down direction too, where the direction itself gives no heading to
        // derive a right axis from.
        EXPECT_NEAR(t.matrix.row(0).y, 0, 1e-6f) << "the right axis stays level";
        // Each axis keeps its length.
        EXPECT_NEAR(t.matrix.row(0).length(), test.scale.x, 1e-5f);
        EXPECT_NEAR(t.matrix.row(1).length(), test.scale.y, 1e-5f);
        EXPECT_NEAR(t.matrix.row(2).length(), test.scale.z, 1e-5f);
        EXPECT_EQ(t.flags & ::Transform::Rotated, ::Transform::Rotated);
    }
    // In world space under a turned parent.
    RCRef<Node::Transform> parent = make("parent");
    // The parent's rotation makes local and world directions differ, so a direction stored without
    // conversion into the parent's space would read back wrong.
    parent->setTransform(placement({1, 1, 1}, {0, 1, 0}, {}), Node::SpaceLocal);
    RCRef<Light> lamp = makeUnder<Light>(parent, "lamp", "Light");
    lamp->setDirection({1, 0, 0}, Node::SpaceWorld);
    expectNear(lamp->getDirection(Node::SpaceWorld), {1, 0, 0}, 1e-5f);
}
