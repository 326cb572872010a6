/*
 * Builds each sample car's body, wheel, drivers and passenger seat and measures them against the
 * car's own figures. The fixture finds a car by name, derives its profile and wheel fit, and loads
 * the body mesh, which the tests then probe with segments and sampled points. Most of the geometry
 * is compared in the body mesh's frame, whose origin is the body's centre, so positions given
 * relative to the car or its scene are shifted first. Hidden parts count in some tests and not in
 * others, since the damage levels lie in the same mesh as the intact body.
 */
#include "builder/CarBodyProfile.h"
#include "builder/SampleAnimations.h"
#include "builder/SampleCarBody.h"
#include "builder/SampleCarData.h"
#include "builder/SampleCarParts.h"
#include "builder/SampleFigure.h"
#include "car/CarDamage.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Builder::BodyProfile;
using Builder::SampleCar;

// The parameters are names, not cars: a name also labels the test case, and the fixture looks the
// car up again by it. As both use the same list, the lookup always finds one.
std::vector<std::string> carNames() {
    std::vector<std::string> names;
    for (const SampleCar& car : Builder::sampleCars()) names.push_back(car.name);
    return names;
}

// Each sample car's body as the engine loads it, with the figures it is shaped from.
class SampleCarBody : public testing::TestWithParam<std::string> {
protected:
    SampleCarBody()
        : car(*std::find_if(Builder::sampleCars().begin(), Builder::sampleCars().end(),
                            [](const SampleCar& c) { return c.name == GetParam(); })),
          body(car),
          fit(Builder::wheelFit(car)),
          mesh(Builder::carBodyMesh(car)) {}

    const IGEO& geometry() const { return mesh.geometry; }

    // Triangles of the parts shown now, or of every part.
    std::vector<std::array<DPoint, 3>> triangles(bool shownOnly) const {
        std::vector<std::array<DPoint, 3>> found;
        for (int32_t p = 0; p < int32_t(geometry().header().partCount); ++p) {
            const GeoPart& part = geometry().part(p);
            if (shownOnly && !(part.flags & GeoPartFlags::drawn)) continue;
            for (int32_t t = 0; t < part.triangleCount; ++t)
                found.push_back(cornersOf(geometry(), part.firstTriangle + t));
        }
        return found;
    }

    // How far along the segment it first meets the part.
    double firstHit(int32_t part, const DPoint& from, const DPoint& to) const {
        // A hit lies at 0 to 1 along the segment, so 2 means that no triangle was met. In the
        // damage test a missed intact part then gives 10 * 2 = 20, which fails the check against
        // 10.
        double best = 2;
        const GeoPart& values = geometry().part(part);
        for (int32_t t = 0; t < values.triangleCount; ++t)
            if (auto hit = segmentHitsTriangle(from, to,
                                               cornersOf(geometry(), values.firstTriangle + t)))
                best = std::min(best, *hit);
        return best;
    }

    // The hubs at rest in the body mesh's frame.
    std::array<Vector3, 4> hubs() const {
        std::array<Vector3, 4> at;
        // The car's wheels and its body centre share one frame, so the difference gives the hub as
        // the mesh sees it.
        for (size_t i = 0; i < 4; ++i) at[i] = car.wheels[i] - car.bodyCentre;
        return at;
    }

    // Comes first because body, fit and mesh are built from it, and members are initialised in the
    // order they are declared.
    const SampleCar& car;
    const BodyProfile body;
    const Builder::WheelFit fit;
    LoadedMesh mesh;
};

TEST_P(SampleCarBody, HasTheDamageZonesTheEngineReads) {
    CarDamage damage;
    // This shared_ptr has an empty owner and only points at the geometry, so letting go of it
    // deletes nothing. The geometry belongs to the fixture's mesh, which outlives the local
    // CarDamage.
    damage.collect(std::shared_ptr<IGEO>(std::shared_ptr<IGEO>(), &mesh.geometry),
                   Transform::identity);
    ASSERT_EQ(damage.zones.size(), 4u);
    const char* const names[4] = {"front", "rear", "left", "right"};
    for (size_t z = 0; z < 4; ++z) {
        const CarDamage::Zone& zone = damage.zones[z];
        SCOPED_TRACE(names[z]);
        EXPECT_STREQ(zone.name.c_str(), names[z]);
        ASSERT_EQ(zone.pieces.size(), 1u);
        EXPECT_STREQ(zone.pieces[0].name.c_str(), "Def");
        EXPECT_EQ(zone.defaultPiece, 0);
        // A row is a set of parts that change together and its three columns are the damage
        // levels, from intact to worst. Only the front zone has a second row.
        EXPECT_EQ(zone.pieces[0].rows, z == 0 ? 2 : 1);
        EXPECT_EQ(zone.pieces[0].columns, 3);
        for (const auto& row : zone.pieces[0].parts)
            for (size_t level = 0; level < 3; ++level) {
                // A negative index marks a level for which the row has no part.
                if (row[level] < 0) continue;
                const bool drawn = geometry().part(row[level]).flags & GeoPartFlags::drawn;
                // At the start just the first row's level 0 is drawn. The addresses are compared
                // to tell the first row from the others, so in the front zone the whole second row
                // has to be hidden.
                EXPECT_EQ(drawn, &row == &zone.pieces[0].parts[0] && level == 0);
            }
    }
}

TEST_P(SampleCarBody, EachDamageLevelPushesItsZoneFurtherIn) {
    CarDamage damage;
    damage.collect(std::shared_ptr<IGEO>(std::shared_ptr<IGEO>(), &mesh.geometry),
                   Transform::identity);
    ASSERT_EQ(damage.zones.size(), 4u);
    // Into the middle of each bumper, and into each side between the arches at the shoulder.
    const double bumperY = (body.bumperBottom + body.bumperTop) / 2;
    // The shoulder's height is taken from the ring at the middle of the door, because the
    // profile's height there need not be the same along the whole car.
    const double shoulderY = body.ring({body.doorMiddle, body.sill})[Builder::shoulder].y;
    const double far = 10;
    // In the order of the zones: front from +z, rear from -z, left from -x, right from +x. Each
    // probe starts 10 out and ends on the car's middle plane, so its length equals far.
    const std::pair<DPoint, DPoint> probes[4] = {
        {{0, bumperY, far}, {0, bumperY, 0}},
        {{0, bumperY, -far}, {0, bumperY, 0}},
        {{-far, shoulderY, body.doorMiddle}, {0, shoulderY, body.doorMiddle}},
        {{far, shoulderY, body.doorMiddle}, {0, shoulderY, body.doorMiddle}}};
    for (size_t z = 0; z < 4; ++z) {
        SCOPED_TRACE(damage.zones[z].name.c_str());
        const auto& parts = damage.zones[z].pieces[0].parts[0];
        double reached[3];
        // The fraction times the probe's length is the distance travelled before the hit, and a
        // larger value means a deeper surface. A bumper at z = 2.2 is met at 0.78, or 7.8; pushed
        // in to 2.1 it is met at 7.9.
        for (size_t level = 0; level < 3; ++level)
            reached[level] = far * firstHit(parts[level], probes[z].first, probes[z].second);
        EXPECT_LT(reached[0], far);
        // Level 1 has to lie more than 3 cm behind the intact surface, and level 2 more than 5 cm
        // behind level 1, so that each step differs by more than rounding.
        EXPECT_GT(reached[1], reached[0] + 0.03);
        EXPECT_GT(reached[2], reached[1] + 0.05);
    }
}

// The engine makes the car's collision box and sets its camera from the body mesh's bounds.
TEST_P(SampleCarBody, FillsItsBoxBesideTheHiddenBumper) {
    const AgmHeader& header = geometry().header();
    // The bounds include parts that are not drawn, and a hidden front bumper stands this far out.
    // With a body 4 long, z runs from -2 to 2.03: the size is 4.03 and the centre 0.015, which is
    // why half of it appears in the centre below. Changing how far the bumper sticks out changes
    // the collision box too.
    constexpr float hiddenBumperOut = 0.03f;
    EXPECT_NEAR(header.size.x, car.bodySize.x, 1e-4f);
    EXPECT_NEAR(header.size.y, car.bodySize.y, 1e-4f);
    EXPECT_NEAR(header.size.z, car.bodySize.z + hiddenBumperOut, 1e-4f);
    EXPECT_NEAR(header.centre.x, 0, 1e-4f);
    EXPECT_NEAR(header.centre.y, 0, 1e-4f);
    EXPECT_NEAR(header.centre.z, hiddenBumperOut / 2, 1e-4f);
}

// Seen square from the side, no part of the body covers a wheel's outer face.
TEST_P(SampleCarBody, ShowsEachWheelInItsArch) {
    const auto shown = triangles(true);
    for (const Vector3& hub : hubs()) {
        const double side = hub.x > 0 ? 1 : -1;
        // The middle of the wheel's outer face, on the side away from the car's centre line.
        const double face = hub.x + side * fit.width / 2;
        // The centre, half way out and almost the rim. Stopping at 0.97 leaves the arch free to
        // come right up to the tyre's edge.
        for (double radius : {0.0, 0.5 * fit.radius, 0.97 * fit.radius})
            for (int32_t k = 0; k < 12; ++k) {
                const double angle = 2 * M_PI * k / 12;
                const DPoint from{face, hub.y + radius * std::cos(angle),
                                  hub.z + radius * std::sin(angle)};
                // The segment runs 5 straight outwards from the face, so a panel in its way would
                // hide that point from someone beside the car. Only drawn parts are asked, since a
                // hidden damage level hides nothing.
                const DPoint to = from + DPoint{side * 5, 0, 0};
                for (const auto& t : shown)
                    ASSERT_FALSE(segmentHitsTriangle(from, to, t))
                        << "hub " << hub.x << " " << hub.z << ", angle " << angle;
            }
    }
}

// No triangle of the body, whatever its level, reaches into a wheel from its rebound to its bump
// stop, the front wheels steered to either lock.
TEST_P(SampleCarBody, KeepsClearOfTheWheelsThroughTheirTravel) {
    // Hidden parts are included, because a damage level may be shown later while the wheels move
    // and steer.
    const auto all = triangles(false);
    // The wheel is taken 5 mm smaller all round, so a surface that just touches the tyre does not
    // count as reaching into it.
    const double r = fit.radius - 0.005, w = fit.width / 2 - 0.005;
    const std::array<Vector3, 4> at = hubs();
    for (size_t i = 0; i < 4; ++i) {
        // Wheels 0 and 1 are the front pair, with their own travel and steering lock. The rear
        // pair has a lock of 0, so its three steering angles are the same test repeated.
        const double bump = i < 2 ? fit.frontBump : fit.rearBump;
        const double lock = i < 2 ? fit.lockAngle : 0;
        for (double travel : {-bump, 0.0, bump / 2, bump})
            for (double steer : {-lock, 0.0, lock}) {
                const DPoint hub{at[i].x, at[i].y + travel, at[i].z};
                const double c = std::cos(steer), s = std::sin(steer);
                const auto inWheel = [&](const DPoint& p) {
                    const DPoint d = p - hub;
                    // Turns the offset from the hub back by the steering angle: across runs along
                    // the axle, along in the rolling direction. At steer 0 they are simply d.x and
                    // d.z. The point is in the wheel if it lies within half the width and inside
                    // the circle of the radius.
                    const double across = c * d.x - s * d.z, along = s * d.x + c * d.z;
                    return std::abs(across) < w && along * along + d.y * d.y < r * r;
                };
                // No point of the wheel is farther from its hub than the radius plus half the
                // width, so this sphere holds it at any steering angle.
                const double reach = fit.radius + fit.width;
                for (const auto& t : all) {
                    // Points over the triangle a centimetre or so apart.
                    const DPoint middle = (t[0] + t[1] + t[2]) * (1.0 / 3);
                    const DPoint off = middle - hub;
                    double size = 0;
                    for (const DPoint& corner : t)
                        size = std::max(size, std::sqrt((corner - middle).dot(corner - middle)));
                    // All of a triangle lies within size of its middle, so one whose middle is
                    // farther off than this cannot touch the wheel. Skipping it here saves the
                    // dense sampling below.
                    if (std::sqrt(off.dot(off)) > reach + size) continue;
                    // An edge is at most twice size long, so neighbouring points lie less than 2
                    // cm apart: for size 0.095 there are 10 + 1 = 11 steps, and an edge of 0.19 is
                    // cut into pieces of about 1.7 cm. The added 1 keeps the count above zero for
                    // a triangle shrunk to a point, since a and b are divided by it.
                    const auto steps = int32_t(std::ceil(size / 0.01)) + 1;
                    // a + b <= steps keeps the point inside the triangle; without it the loops
                    // would cover the whole parallelogram.
                    for (int32_t a = 0; a <= steps; ++a)
                        for (int32_t b = 0; a + b <= steps; ++b) {
                            const DPoint p = t[0] + (t[1] - t[0]) * (double(a) / steps) +
                                             (t[2] - t[0]) * (double(b) / steps);
                            ASSERT_FALSE(inWheel(p))
                                << "wheel " << i << ", travel " << travel << ", steer " << steer
                                << ", at " << p.x << " " << p.y << " " << p.z;
                        }
                }
            }
    }
}

TEST_P(SampleCarBody, HasGlassLampsAndTrimOfTheirOwn) {
    const Formats::AgmMeshDesc desc = Builder::carBodyMesh(car);
    const std::pair<const char*, const char*> expected[] = {
        {"paint", "taxiPaint"},         {"glass", "carGlass"},
        {"trim", "carTrim"},            {"headLamp", "carHeadLamp"},
        {"tailLamp", "carTailLamp"},    {"taxiSign", "carTaxiSign"}};
    for (const auto& [name, texture] : expected) {
        SCOPED_TRACE(name);
        const auto material =
            std::find_if(desc.materials.begin(), desc.materials.end(),
                         [&](const Formats::AgmMaterialDesc& m) { return m.name == name; });
        ASSERT_NE(material, desc.materials.end());
        // The slot holds an index into the mesh's own texture list, not a name.
        const auto slot = material->values.slots[GeoMaterial::base].reference;
        EXPECT_EQ(desc.textures.at(size_t(slot)).name, texture);
        const auto index = int32_t(material - desc.materials.begin());
        // Having the material is not enough: a drawn part with triangles must use it. Parts refer
        // to a material by its position in the list, hence the index.
        EXPECT_TRUE(std::any_of(desc.parts.begin(), desc.parts.end(), [&](const auto& part) {
            return part.values.material == index && (part.values.flags & GeoPartFlags::drawn) &&
                   !part.triangles.empty();
        }));
    }
}

TEST_P(SampleCarBody, HasAWheelOfItsTyreSizeWithARim) {
    const Formats::AgmMeshDesc wheel = Builder::carWheelMesh(car);
    float halfWidth = 0, radius = 0;
    // The wheel turns about x, so its half width is the largest |x| and its radius the largest
    // distance from that axis. The mesh must be centred on its hub for both to come out right.
    for (const Vector3& p : wheel.streams[0].positions) {
        halfWidth = std::max(halfWidth, std::fabs(p.x));
        radius = std::max(radius, std::hypot(p.y, p.z));
    }
    EXPECT_NEAR(halfWidth, fit.width / 2, 1e-4f);
    EXPECT_NEAR(radius, car.wheelRadius, 1e-4f);
    std::vector<std::string> textures;
    // Compared as a list, so the order matters as well: the tyre's texture comes first.
    for (const Formats::AgmTextureDesc& texture : wheel.textures) textures.push_back(texture.name);
    EXPECT_EQ(textures, (std::vector<std::string>{"carTyre", "carRim"}));
}

// The figures "char1" to "char3" hold their meshes, which stay inside the cabin.
TEST_P(SampleCarBody, SeatsItsDriversInTheCabin) {
    const Formats::SceneNodeDesc scene = Builder::carScene(car);
    // The scene stands on the ground, comHeight below the car's origin, so its nodes are raised by
    // this much. It has to come off before they are compared with figures given relative to the
    // car.
    const Vector3 lift{0, car.comHeight, 0};
    for (int32_t driver = 0; driver < 3; ++driver) {
        const std::string name = "char" + std::to_string(driver + 1);
        SCOPED_TRACE(name);
        const auto node =
            std::find_if(scene.children.begin(), scene.children.end(),
                         [&](const Formats::SceneNodeDesc& n) { return n.name == name; });
        ASSERT_NE(node, scene.children.end());
        ASSERT_EQ(node->children.size(), 1u);
        const auto* figure = std::get_if<Formats::SceneMeshDesc>(&node->children[0].payload);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->geoName, "cars\\" + car.name + "\\" + name);
        // The figure in the body mesh's frame.
        const Vector3 seat = node->transform.translation - lift - car.bodyCentre;
        const Formats::AgmMeshDesc figureMesh = Builder::driverMesh(car, driver);
        for (const Vector3& p : figureMesh.streams[0].positions) {
            const Vector3 at = seat + p;
            // Checked for each vertex, not just the seat: 0.1 inside the body's widest half,
            // between sill and roof, and lengthwise between the roof's rear end and the foot of
            // the windscreen.
            EXPECT_LT(std::fabs(at.x), body.half.x - 0.1f);
            EXPECT_GT(at.y, body.sill);
            EXPECT_LT(at.y, body.roof);
            EXPECT_GT(at.z, body.roofEnd);
            EXPECT_LT(at.z, body.windscreenBase);
        }
    }
}

// The passenger sits on the right, its hips level with the driver's, in the frame of the car's
// scene centred on its centre of mass (the scene's nodes less the lift that stands the car on the
// ground), facing forward and scaled to keep its head under the roof.
TEST_P(SampleCarBody, SeatsItsPassengerBesideTheDriverUnderTheRoof) {
    const Formats::SceneNodeDesc scene = Builder::carScene(car);
    const auto driver =
        std::find_if(scene.children.begin(), scene.children.end(),
                     [](const Formats::SceneNodeDesc& n) { return n.name == "char1"; });
    ASSERT_NE(driver, scene.children.end());
    const Vector3 driverHip = driver->transform.translation - Vector3{0, car.comHeight, 0};

    const ::Transform seat = Builder::passengerSeat(car);
    // The rotation is a turn about y and the scale is the same on all axes, so the middle row's y
    // is the scale itself.
    const float scale = seat.matrix.row(1).y;
    // Shrunk no more than a grown-up fits into the lowest roof, the roadster's.
    EXPECT_GT(scale, 0.75f);
    EXPECT_LE(scale, 1.0f);
    // Rows 0 and 2 negated together make a half turn about y: a figure whose forward is -z then
    // faces the car's front at +z. Negating only one of them would mirror the figure.
    EXPECT_EQ((seat.matrix.row(0) - Vector3{-scale, 0, 0}).length(), 0);
    EXPECT_EQ((seat.matrix.row(2) - Vector3{0, 0, -scale}).length(), 0);
    // The hip lies seatedHipHeight above the figure's origin and comes down with the scale. The
    // seat therefore has to be placed for the scaled figure, or the hips would no longer be level
    // with the driver's.
    const Vector3 hip = seat.translation + Vector3{0, Builder::seatedHipHeight * scale, 0};
    EXPECT_NEAR(hip.x, -driverHip.x, 1e-5f);
    EXPECT_NEAR(hip.y, driverHip.y, 1e-5f);
    EXPECT_NEAR(hip.z, driverHip.z, 1e-5f);
    // In the body mesh's frame.
    const float headTop = hip.y + Builder::figureHeadTop() * scale - car.bodyCentre.y;
    EXPECT_LE(headTop, body.roof - Builder::headRoom + 1e-5f);
}

// The car's name becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(EverySampleCar, SampleCarBody, testing::ValuesIn(carNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
