/*
 * Checks the HUD's arithmetic without a window, from the speedometer and its texts to the minimap.
 * The map tests share one path: a world position goes through toMapSpace and MapView::project to a
 * pixel, which is then compared with the picture's texture, the cross or the map's border. The
 * blink functions keep their state in a float owned by the caller, so those tests call them over
 * many frames and watch the range.
 */
#include "builder/SampleHud.h"
#include "car/HudGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Radians in one degree, for the sines and cosines that check angles given in degrees.
constexpr float degrees = float(M_PI) / 180;

// The uv under a pixel of the map picture: the quad's corners are an axis-aligned rectangle
// with an affine texture, so two of its edges give the whole map.
Vector2 uvAt(const std::array<ScreenVertex, 4>& quad, const Vector2& pixel) {
    // Corners: bottom right, bottom left, top left, top right.
    const ScreenVertex &topLeft = quad[2], &topRight = quad[3], &bottomLeft = quad[1];
    // The fractions a and b run from 0 to 1 across and down the quad: between x = 24 and x = 216,
    // pixel 120 gives 96 / 192 = 0.5. The quad needs some width and height, as both are divided
    // by.
    const float a = (pixel.x - topLeft.x) / (topRight.x - topLeft.x);
    const float b = (pixel.y - topLeft.y) / (bottomLeft.y - topLeft.y);
    return {topLeft.u + a * (topRight.u - topLeft.u) + b * (bottomLeft.u - topLeft.u),
            topLeft.v + a * (topRight.v - topLeft.v) + b * (bottomLeft.v - topLeft.v)};
}

}  // namespace

TEST(HudGeometry, TheSpeedometerNeedleTurnsItsTextureWithTheSpeed) {
    // The angle grows evenly from -110 at rest to 120.8271 at 50, so 25 gives -110 + 230.8271 / 2
    // = 5.4135. Above 50 the needle holds still, and a negative speed reads like a positive one.
    // The text is 3.6 times the speed, as from metres per second to kilometres per hour.
    const struct {
        float speed, angle;
        const char* text;
    } cases[] = {{0, -110, "0"}, {25, 5.4135f, "90"}, {50, 120.8271f, "180"}, {60, 120.8271f, "180"},
                 {-25, 5.4135f, "90"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.speed);
        const float t = speedFraction(each.speed);
        EXPECT_NEAR(speedometerAngle(t), each.angle, 1e-3f);
        EXPECT_EQ(speedText(t), each.text);
        const std::array<HudVertex, 4> quad = rotatedQuad(847, 614, 967, 734, each.angle);
        // Corners 0 and 2 lie opposite each other. The corners stay in place at any angle; the
        // turn is in the texture coordinates alone.
        EXPECT_EQ(quad[0].x, 847);
        EXPECT_EQ(quad[0].y, 614);
        EXPECT_EQ(quad[2].x, 967);
        EXPECT_EQ(quad[2].y, 734);
        // The top-left corner's uv is the texture corner (-1, -1) turned by the angle.
        const float c = std::cos(each.angle * degrees), s = std::sin(each.angle * degrees);
        // At 90 degrees this gives uv (0, 1): the quad's top-left shows the texture's bottom-left,
        // so the image turns clockwise.
        EXPECT_NEAR(quad[0].u, 0.5f + 0.5f * (-c - s), 1e-5f);
        EXPECT_NEAR(quad[0].v, 0.5f + 0.5f * (s - c), 1e-5f);
        // Depth 1 is what the projection tested below needs to put a point on its own pixel.
        for (const HudVertex& corner : quad) EXPECT_EQ(corner.z, 1);
    }
    // Unturned, the texture lies as it is.
    const std::array<HudVertex, 4> upright = rotatedQuad(0, 0, 1, 1, 0);
    EXPECT_NEAR(upright[0].u, 0, 1e-6f);
    EXPECT_NEAR(upright[0].v, 0, 1e-6f);
    EXPECT_NEAR(upright[2].u, 1, 1e-6f);
    EXPECT_NEAR(upright[2].v, 1, 1e-6f);
}

TEST(HudGeometry, ReadoutsOfGearAndTimer) {
    // A gear outside -1 to 5 gives an empty text, not a number.
    const std::pair<int32_t, const char*> gears[] = {{-2, ""}, {-1, "R"}, {0, "N"}, {1, "1"},
                                                     {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"},
                                                     {6, ""}};
    for (const auto& [gear, text] : gears) EXPECT_EQ(gearText(gear), text) << gear;
    // The second number is padded to two digits and the first is not; 9 and 10 stand on either
    // side of that change.
    EXPECT_EQ(timerText(3, 5), "3 : 05");
    EXPECT_EQ(timerText(3, 15), "3 : 15");
    EXPECT_EQ(timerText(0, 9), "0 : 09");
    EXPECT_EQ(timerText(0, 10), "0 : 10");
}

TEST(HudGeometry, ThePixelProjectionPlacesDepthOnePointsOnTheirPixels) {
    const Matrix4 m = pixelProjection(1024, 768);
    for (const Vector2& pixel : {Vector2{0, 0}, Vector2{1024, 768}, Vector2{512, 100}}) {
        // The row vector (x, y, 1, 1) times the matrix, written out. Rows 2 and 3 are added
        // unscaled because depth and w are both 1.
        const float x = pixel.x * m.m[0][0] + m.m[2][0] + m.m[3][0];
        const float y = pixel.y * m.m[1][1] + m.m[2][1] + m.m[3][1];
        const float w = pixel.x * m.m[0][3] + pixel.y * m.m[1][3] + m.m[2][3] + m.m[3][3];
        EXPECT_FLOAT_EQ(w, 1);
        // Goes back from clip space, which runs from -1 to 1 with y up, to pixels with y down: y /
        // w = 1 is pixel 0 and -1 is pixel 768.
        EXPECT_NEAR((x / w + 1) / 2 * 1024, pixel.x, 1e-3f);
        EXPECT_NEAR((1 - y / w) / 2 * 768, pixel.y, 1e-3f);
    }
}

TEST(HudGeometry, PoliceAttentionGrowsNearPoliceCarsOfAMovingCar) {
    const HudAgent police70{{70, 0, 0}, 8, true};
    const HudAgent police50{{0, 0, 50}, 8, true};
    const HudAgent ordinary{{10, 0, 0}, 8, false};
    const HudAgent farPolice{{84.7f, 0, 0}, 8, true};
    const HudAgent policeOnABridge{{0, 30, 50}, 8, true};
    // Two cars at 70 would add up to 1.0354 but are held at 0.99, while one car at 50 reaches 1.0
    // alone. The order counts: the car at 50 leaves 0.99 when it comes last and gives 1.0 when it
    // comes first. The driver's speed scales the result, with 2.5 giving half of what 5 gives, and
    // reversing counts as well. A police car 30 higher up weighs the same.
    const struct {
        std::vector<HudAgent> agents;
        float speed, attention;
    } cases[] = {
        {{police70}, 10, 0.5177f},
        {{police70, police70}, 10, 0.99f},
        {{police50}, 5, 1.0f},
        {{police50}, 2.5f, 0.5f},
        {{police50}, 0, 0},
        {{ordinary, ordinary}, 10, 0},
        {{farPolice}, 10, 0},
        {{}, 10, 0},
        {{police70, police70, police50}, 10, 0.99f},
        {{police50, police70}, -10, 1.0f},
        {{policeOnABridge}, 5, 1.0f},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(policeAttention(cases[i].agents, Vector3::zero, cases[i].speed),
                    cases[i].attention, 1e-3f);
    }
}

TEST(HudGeometry, TheMapTurnsWithTheCarOverTheBuildersDrawing) {
    // The fixed seed makes each run check the same poses.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-400, 400), turn(-float(M_PI), float(M_PI));
    std::uniform_real_distribution<float> near(-60, 60);
    for (bool big : {false, true})
        for (int32_t pose = 0; pose < 40; ++pose) {
            const Vector3 car{position(random), 0.5f, position(random)};
            const float yaw = turn(random);
            const MapView view(mapMode(big), 768, 1, car, yaw);
            const std::array<ScreenVertex, 4> picture = view.picture();
            for (int32_t point = 0; point < 10; ++point) {
                const Vector3 world{car.x + near(random), 0, car.z + near(random)};
                const Vector2 pixel = view.project(toMapSpace(world));
                // Two separate ways lead to one texel: through the view's pixel and the picture's
                // uv, and straight from the builder's own drawing of the city. They may differ by
                // one texel.
                const Vector2 uv = uvAt(picture, pixel);
                const Vector2 drawn = Builder::hudMapTexel(world.x, world.z);
                SCOPED_TRACE(testing::Message() << "big " << big << " car " << car.x << ", "
                                                << car.z << " yaw " << yaw);
                EXPECT_NEAR(uv.x * Builder::hudMapSize, drawn.x, 1.0f);
                EXPECT_NEAR(uv.y * Builder::hudMapSize, drawn.y, 1.0f);
            }
        }
}

TEST(HudGeometry, AheadOfTheCarIsUpOnTheMap) {
    for (float yaw : {0.0f, 0.7f, -2.0f}) {
        const Vector3 car{10, 0, 20};
        const MapView view(mapMode(false), 768, 1, car, yaw);
        // The car's forward axis: the third row of its rotation about y.
        const Vector3 ahead = car + Vector3{std::sin(yaw), 0, std::cos(yaw)} * 50;
        const Vector2 pixel = view.project(toMapSpace(ahead));
        // A point 50 ahead has to lie straight above the centre whatever the yaw; a smaller y is
        // higher on the screen.
        EXPECT_NEAR(pixel.x, view.centre().x, 1e-3f) << yaw;
        EXPECT_LT(pixel.y, view.centre().y) << yaw;
        EXPECT_NEAR(yawOf(Matrix3::rotationY(yaw)), yaw, 1e-5f);
    }
}

TEST(HudGeometry, TheSmallMapSitsAboveTheBottomLeftCornerAndTheBigOneInIt) {
    const MapView small(mapMode(false), 768, 1, Vector3::zero, 0);
    EXPECT_FLOAT_EQ(small.left(), 24);
    EXPECT_FLOAT_EQ(small.right(), 216);
    // Counted from the bottom of a screen 768 high: the map is 216 - 24 = 192 wide and 166 - 24 =
    // 142 high, with a gap of 24 on the left and below.
    EXPECT_FLOAT_EQ(small.top(), 768 - 166);
    EXPECT_FLOAT_EQ(small.bottom(), 768 - 24);
    const MapView big(mapMode(true), 768, 1, Vector3::zero, 0);
    EXPECT_FLOAT_EQ(big.left(), 0);
    EXPECT_FLOAT_EQ(big.right(), 768);
    EXPECT_FLOAT_EQ(big.top(), 200);
    EXPECT_FLOAT_EQ(big.bottom(), 768);
}

// The cross marks the car where the map's points are projected around it: a place ahead of the
// car lies as far ahead of the cross on the map as it does on the ground.
TEST(HudGeometry, TheCrossStandsWhereTheCarIsProjected) {
    // The second case shows that the cross keeps its half size of 8 when the scale goes up to
    // 1.25.
    const struct {
        bool big;
        float height, scale, half;
    } cases[] = {{false, 768, 1, 8}, {false, 1024, 1.25f, 8}, {true, 768, 1, 10}};
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "big " << each.big << " height " << each.height);
        const Vector3 car{10, 0, 20};
        const MapView view(mapMode(each.big), each.height, each.scale, car, 0.7f);
        const Vector2 carPixel = view.project(toMapSpace(car));
        const std::array<ScreenVertex, 4> cross = crossQuad(view, each.big);
        // The bounds are taken over all four corners, so the check does not depend on the order
        // they come in.
        float left = cross[0].x, right = left, top = cross[0].y, bottom = top;
        for (const ScreenVertex& corner : cross) {
            left = std::min(left, corner.x), right = std::max(right, corner.x);
            top = std::min(top, corner.y), bottom = std::max(bottom, corner.y);
        }
        EXPECT_FLOAT_EQ((left + right) / 2, carPixel.x);
        EXPECT_FLOAT_EQ((top + bottom) / 2, carPixel.y);
        EXPECT_FLOAT_EQ(right - left, 2 * each.half);
        EXPECT_FLOAT_EQ(bottom - top, 2 * each.half);
    }
}

TEST(HudGeometry, AFarMarkerSitsOnTheBorderOnTheLineFromTheCentre) {
    const MapView view(mapMode(false), 768, 1, Vector3::zero, 0);
    const Vector2 centre = view.centre();
    const float margin = 6;
    // All of these targets project outside the map, the last one straight ahead of the car, where
    // the line from the centre is vertical.
    for (const Vector3& world : {Vector3{2000, 0, 300}, Vector3{-500, 0, -3000},
                                 Vector3{-900, 0, 900}, Vector3{0, 0, 5000}}) {
        const Vector2 far = view.project(toMapSpace(world));
        const Vector2 held = view.clamp(far, margin);
        SCOPED_TRACE(testing::Message() << world.x << ", " << world.z);
        const bool onVertical = std::fabs(held.x - (view.left() + margin)) < 1e-3f ||
                                std::fabs(held.x - (view.right() - margin)) < 1e-3f;
        const bool onHorizontal = std::fabs(held.y - (view.top() + margin)) < 1e-3f ||
                                  std::fabs(held.y - (view.bottom() - margin)) < 1e-3f;
        EXPECT_TRUE(onVertical || onHorizontal);
        // Touching one border line is not enough, since that line runs on past the map's corners;
        // the point has to be within the other two borders too.
        EXPECT_GE(held.x, view.left() + margin - 1e-3f);
        EXPECT_LE(held.x, view.right() - margin + 1e-3f);
        EXPECT_GE(held.y, view.top() + margin - 1e-3f);
        EXPECT_LE(held.y, view.bottom() - margin + 1e-3f);
        // On the line from the centre towards the target.
        const Vector2 out = far - centre, in = held - centre;
        // The cross product is the length of out times the distance of held from the line, so the
        // scaled tolerance allows 0.01 pixels at any range. The dot product below rules out the
        // opposite side of the centre.
        EXPECT_NEAR(out.x * in.y - out.y * in.x, 0, 1e-2f * out.length());
        EXPECT_GT(out.x * in.x + out.y * in.y, 0);
    }
    const Vector2 inside = view.project(toMapSpace({10, 0, 10}));
    // A point already within the borders comes back exactly as it was.
    EXPECT_EQ(view.clamp(inside, margin).x, inside.x);
    EXPECT_EQ(view.clamp(inside, margin).y, inside.y);
}

TEST(HudGeometry, MarkersBlinkBetweenFourAndEightAndTheTimerBetweenMinusOneAndOne) {
    float phase = float(M_PI);
    for (int32_t frame = 0; frame < 200; ++frame) {
        // The call also moves phase on, and over these 200 frames it has to wrap round instead of
        // growing past two pi.
        const float pulse = advanceMarkerBlink(phase, 1.0f / 30);
        EXPECT_GE(pulse, 4);
        EXPECT_LE(pulse, 8);
        EXPECT_LE(phase, 2 * float(M_PI));
    }
    float timer = 1;
    advanceTimerBlink(timer, 0.1f);
    // Starting at the upper end the value comes round to the lower one: 1 + 0.3 is past the range,
    // and less its width of 2 that is -0.7.
    EXPECT_NEAR(timer, -0.7f, 1e-5f);
    for (int32_t frame = 0; frame < 100; ++frame) {
        advanceTimerBlink(timer, 1.0f / 30);
        EXPECT_GE(timer, -1);
        EXPECT_LE(timer, 1);
    }
}
