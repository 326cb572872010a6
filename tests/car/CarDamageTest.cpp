/*
 * Checks how damage zones are gathered from the part names of a chassis mesh, then hit, shown,
 * written as text, read back and repaired. The mesh is made from a small table, and a part's place
 * in that table is its index in the mesh, which is what the tests name. A zone holds one level
 * shared by its pieces, and refresh turns that level into drawn flags on the parts. CarDamage
 * works on the mesh's own geometry, so the mesh has to outlive its use.
 */
#include "car/CarDamage.h"
#include "car/CarSharedState.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The first name reads as piece, zone and an optional variant, the second as the damage level.
// "Def_left_1" with "dmg_0" is thus piece "Def" of zone "left" in variant 1 at level 0. The order
// of the entries matters, because the tests refer to parts by index.
struct NamedPart {
    const char* piece;
    const char* level;
    Vector3 at;
};

// A chassis mesh of one small triangle per part: zones front and rear with three levels of
// "Def", a one-level bumper at the front, a left zone of variant 1 only, a part that is no
// damage part and two beyond the table.
const NamedPart chassisParts[] = {
    {"Def_front", "dmg_0", {0, 0, 2}},   {"Def_front", "dmg_1", {0, 0, 2}},
    {"Bumper_front", "dmg_0", {0, 0, 2.2f}}, {"Def_front", "dmg_2", {0, 0, 2}},
    {"Body", "paint", {0, 0, 0}},        {"Def_rear", "dmg_0", {0, 0, -2}},
    {"Def_rear", "dmg_1", {0, 0, -2}},   {"Def_rear", "dmg_2", {0, 0, -2}},
    {"Def_left_1", "dmg_0", {-1, 0, 0}}, {"Def_left_4", "dmg_0", {-1, 0, 0}},
    {"Def_right", "dmg_3", {1, 0, 0}},
};

Formats::AgmMeshDesc chassisMesh() {
    Formats::AgmMeshDesc mesh;
    mesh.materials.push_back({"paint", "", {}});
    Formats::AgmStreamDesc stream;
    for (const NamedPart& named : chassisParts) {
        const auto first = uint32_t(stream.positions.size());
        // The triangle spans 0.6 in x and 0.4 in y, so the middle of its bounds lies 0.2 above the
        // part's place. That is why the tests aim their hits at y = 0.2.
        for (const Vector3& corner : {Vector3{-0.3f, 0, 0}, Vector3{0.3f, 0, 0}, Vector3{0, 0.4f, 0}})
            stream.positions.push_back(named.at + corner);
        Formats::AgmPartDesc part;
        part.values.flags = GeoPartFlags::drawn;
        part.firstName = named.piece;
        part.secondName = named.level;
        // All parts share one vertex stream, so the corner indices count on from the part's first
        // vertex.
        part.triangles.push_back({first, first + 1, first + 2});
        mesh.parts.push_back(part);
    }
    mesh.streams.push_back(stream);
    return mesh;
}

class CarDamageTest : public testing::Test {
protected:
    CarDamageTest() : mesh(chassisMesh()) {
        // The shared state outlives a single test, so it is reset before and after each one.
        CarSharedState::reset();
        // This pointer shares ownership with nothing: it refers to the geometry inside mesh and
        // never deletes it.
        geometry = std::shared_ptr<IGEO>(std::shared_ptr<IGEO>(), &mesh.geometry);
        damage.collect(geometry, Transform::identity);
    }
    ~CarDamageTest() override { CarSharedState::reset(); }

    bool shown(int32_t part) const { return (mesh.geometry.part(part).flags & 1u) != 0; }
    std::string text() const {
        std::ostringstream out;
        damage.write(out);
        return out.str();
    }
    void read(const std::string& text) {
        std::istringstream in(text);
        damage.read(in);
    }
    std::vector<int32_t> levels() const {
        std::vector<int32_t> result;
        for (const CarDamage::Zone& zone : damage.zones) result.push_back(zone.level);
        return result;
    }

    // Declared first and so destroyed last, after the pointer and the damage object that refer to
    // its geometry.
    LoadedMesh mesh;
    std::shared_ptr<IGEO> geometry;
    CarDamage damage;
    CarCatalogueValues catalogue;
};

}  // namespace

TEST_F(CarDamageTest, ZonesAndPiecesComeFromThePartNames) {
    ASSERT_EQ(damage.zones.size(), 3u);
    const CarDamage::Zone& front = damage.zones[0];
    EXPECT_STREQ(front.name.c_str(), "front");
    ASSERT_EQ(front.pieces.size(), 2u);
    EXPECT_STREQ(front.pieces[0].name.c_str(), "Def");
    EXPECT_STREQ(front.pieces[1].name.c_str(), "Bumper");
    EXPECT_EQ(front.defaultPiece, 0);
    EXPECT_EQ(front.pieces[0].columns, 3);
    EXPECT_EQ(front.pieces[0].rows, 1);
    // Parts are looked up by variant, then level, and hold the mesh index or -1 where the mesh has
    // no such part. Level 2 of the front is part 3 because the bumper stands in between at 2.
    EXPECT_EQ(front.pieces[0].parts[0], (std::array<int32_t, 3>{0, 1, 3}));
    EXPECT_EQ(front.pieces[1].parts[0], (std::array<int32_t, 3>{2, -1, -1}));
    // The bumper at 2.2 does not shift the centre: the sphere comes from the "Def" piece alone.
    EXPECT_NEAR(front.centre.z, 2, 1e-5f);
    EXPECT_GT(front.radius, 0.3f);

    EXPECT_STREQ(damage.zones[1].name.c_str(), "rear");
    // Variant 4 and level 3 are beyond the table; the left zone has variant 1 only and takes
    // its sphere from that part.
    const CarDamage::Zone& left = damage.zones[2];
    EXPECT_STREQ(left.name.c_str(), "left");
    ASSERT_EQ(left.pieces.size(), 1u);
    // Variant 1 needs rows 0 and 1, so row 0 exists although all the left zone has to offer is in
    // row 1.
    EXPECT_EQ(left.pieces[0].rows, 2);
    EXPECT_EQ(left.pieces[0].parts[1][0], 8);
    EXPECT_EQ(left.pieces[0].parts[0][0], -1);
    EXPECT_NEAR(left.centre.x, -1, 1e-5f);
}

TEST_F(CarDamageTest, ZoneCentresFollowTheChassisNode) {
    Transform chassis;
    chassis.translation = {0, 1, 0.5f};
    chassis.flags = Transform::Translated;
    damage.collect(geometry, chassis);
    EXPECT_NEAR(damage.zones[0].centre.z, 2.5f, 1e-5f);
    EXPECT_NEAR(damage.zones[0].centre.y, 1.2f, 1e-5f);
}

TEST_F(CarDamageTest, ThreeHitsLeaveLevelTwoAndTheThirdCostsNothing) {
    const Vector3 nose{0, 0.2f, 2.1f};
    damage.hit(nose, catalogue);
    EXPECT_EQ(levels(), (std::vector<int32_t>{1, 0, 0}));
    // Each hit that raises a level costs the first car 0.03, and any other car 0.07, as the drop
    // from 0.94 to 0.87 below shows. Level 2 is the highest, so a further hit there is free.
    EXPECT_NEAR(catalogue.condition, 0.97f, 1e-6f);
    damage.hit(nose, catalogue);
    damage.hit(nose, catalogue);
    EXPECT_EQ(levels(), (std::vector<int32_t>{2, 0, 0}));
    EXPECT_NEAR(catalogue.condition, 0.94f, 1e-6f);

    catalogue.firstCar = false;
    damage.hit({0, 0.2f, -2}, catalogue);
    EXPECT_NEAR(catalogue.condition, 0.87f, 1e-6f);
    // Far from every zone.
    damage.hit({0, 5, 0}, catalogue);
    EXPECT_EQ(levels(), (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(CarDamageTest, ConditionNeverFallsBelowZero) {
    catalogue.condition = 0.01f;
    damage.hit({0, 0.2f, 2}, catalogue);
    EXPECT_EQ(catalogue.condition, 0.0f);
}

TEST_F(CarDamageTest, OnePartIsShownPerPiece) {
    damage.zones[0].level = 1;
    damage.refresh();
    EXPECT_FALSE(shown(0));
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(3));
    // The bumper has level 0 only: it stays.
    EXPECT_TRUE(shown(2));
    EXPECT_TRUE(shown(5));
    EXPECT_FALSE(shown(6));
    // The left zone shows variant 0, which it lacks: its variant 1 part is hidden.
    EXPECT_FALSE(shown(8));
    // Parts outside the zones keep their flags.
    EXPECT_TRUE(shown(4));
    EXPECT_TRUE(shown(9));

    damage.zones[2].variant = 1;
    damage.refresh();
    EXPECT_TRUE(shown(8));
}

TEST_F(CarDamageTest, TheTextHoldsEachPiecesLevelAndReadsBack) {
    EXPECT_EQ(text(), "0000");
    damage.zones[0].level = 2;
    damage.zones[2].level = 1;
    // One digit per piece in zone order: front "Def", front "Bumper", rear, left. The bumper
    // writes its zone's level 2 although it has a part for level 0 only.
    EXPECT_EQ(text(), "2201");
    read("0000");
    EXPECT_EQ(levels(), (std::vector<int32_t>{0, 0, 0}));
    // Blanks between the digits are skipped, and reading also refreshes the shown parts.
    read("22 1 0");
    EXPECT_EQ(levels(), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_TRUE(shown(3));
}

TEST_F(CarDamageTest, ReadingStopsAtTheEndOrAForeignCharacter) {
    // Zones not reached keep the level 1 they are given below. In "007" the two zeros serve the
    // front's two pieces, and the 7, being above level 2, stops the reading before the rear is
    // set.
    const struct {
        const char* text;
        std::vector<int32_t> levels;
    } cases[] = {
        {"", {1, 1, 1}},
        {"22", {2, 1, 1}},
        {"007", {0, 1, 1}},
        {"3000", {1, 1, 1}},
        {"-100", {1, 1, 1}},
        {"2221x", {2, 2, 1}},
    };
    for (const auto& each : cases) {
        for (CarDamage::Zone& zone : damage.zones) zone.level = 1;
        read(each.text);
        EXPECT_EQ(levels(), each.levels) << '"' << each.text << '"';
    }
}

TEST_F(CarDamageTest, ApplyConditionRepairsUntilTheIntactShareReachesIt) {
    // The number of repairs is the damaged zones less (1 - condition) times the zones that count,
    // cut to a whole number. For {2, 1, 0} at 0.5 that is 2 - 0.5 x 2 = 1, and the front is the
    // one repaired.
    const struct {
        std::vector<int32_t> before;
        float condition;
        std::vector<int32_t> after;
    } cases[] = {
        {{2, 1, 1}, 1.0f, {0, 0, 1}},  // only front and rear have pieces of several levels
        {{2, 1, 0}, 0.5f, {0, 1, 0}},
        {{2, 0, 0}, 0.5f, {2, 0, 0}},  // already half intact
        {{2, 1, 0}, 0.0f, {2, 1, 0}},
        {{0, 2, 0}, 0.9f, {0, 2, 0}},  // trunc(1 - 0.1 x 2) repairs none
    };
    for (const auto& each : cases) {
        for (size_t z = 0; z < 3; ++z) damage.zones[z].level = each.before[z];
        damage.applyCondition(each.condition);
        EXPECT_EQ(levels(), each.after) << each.condition;
    }
}

TEST_F(CarDamageTest, ResetRepairsZonesWithADefaultPiece) {
    Formats::AgmMeshDesc desc = chassisMesh();
    // The bumper becomes a zone of its own, second in mesh order, without a "Def" piece. Having no
    // default piece, it keeps its level 2 through the reset.
    desc.parts[2].firstName = "Bumper_roof";
    desc.parts[2].values.flags = GeoPartFlags::drawn;
    LoadedMesh other(desc);
    damage.collect(std::shared_ptr<IGEO>(std::shared_ptr<IGEO>(), &other.geometry),
                   Transform::identity);
    // Four zones and not seven: collecting again replaces the earlier zones.
    ASSERT_EQ(damage.zones.size(), 4u);
    for (CarDamage::Zone& zone : damage.zones) zone.level = 2;
    damage.reset();
    EXPECT_EQ(levels(), (std::vector<int32_t>{0, 2, 0, 0}));
}

TEST(CarDamageWithoutParts, AMeshWithoutDamagePartsHasNoZones) {
    Formats::AgmMeshDesc desc = chassisMesh();
    desc.parts.resize(5);
    // Only the "Body" part is left, whose name makes no zone.
    desc.parts.erase(desc.parts.begin(), desc.parts.begin() + 4);
    LoadedMesh mesh(desc);
    CarDamage damage;
    damage.collect(std::shared_ptr<IGEO>(std::shared_ptr<IGEO>(), &mesh.geometry),
                   Transform::identity);
    EXPECT_TRUE(damage.zones.empty());
    CarCatalogueValues catalogue;
    damage.hit({}, catalogue);
    EXPECT_EQ(catalogue.condition, 1.0f);
    std::ostringstream out;
    damage.write(out);
    EXPECT_EQ(out.str(), "");
    // With no zones there is nothing to take a share of, and the call simply has to return.
    damage.applyCondition(1.0f);
}
