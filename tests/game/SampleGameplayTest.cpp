/*
 * Checks the sample city's delivery data twice: as built from the plan, and as live entities in a
 * running game. The first test takes zones, places, travel times and place groups from gameplayOf
 * and measures them against the plan's streets, blocks and districts. The fixture then starts the
 * application without a display in a sample folder, loads the entity data from memory and starts
 * the level. Its test looks up the zone and place maps and generates an order from them. Settings,
 * game process and player statistics are shared by the whole program, so the fixture puts them
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/Application.h"
#include "builder/CityPlan.h"
#include "builder/SampleEntityData.h"
#include "builder/SampleGameplay.h"
#include "core/base/Random.h"
#include "core/entity/EntityMng.h"
#include "core/res/Settings.h"
#include "formats/BytesOut.h"
#include "game/DeliveryPlacesMap.h"
#include "game/GameProcess.h"
#include "game/OrderGenerator.h"
#include "game/PlayerStats.h"
#include "game/Zones.h"
#include "support/FakeInputDevice.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"

namespace {

using Builder::CityPlan;

// Letters the game's fonts draw.
bool drawable(char16_t c) {
    // The range from А to я leaves out Ё and ё, which Unicode places on either side of it, so they
    // are tested apart.
    return (c >= 0x20 && c < 0x7f) || (c >= u'А' && c <= u'я') || c == u'Ё' || c == u'ё';
}

// How far a ground point is from the nearest lane centre, a quarter of a street's width from its
// centre line.
float laneDistance(const CityPlan& plan, const Vector2& p) {
    // This value is returned when no street runs beside the point, and it fails any sensible
    // limit.
    float nearest = 1e9f;
    for (const Builder::CityStreet& street : plan.streets) {
        // Streets are taken to run along one of the two axes; a street with equal y at both ends
        // runs along x. The y of a Vector2 is the world's z here.
        const bool alongX = street.from.y == street.to.y;
        const float across =
            alongX ? std::fabs(p.y - street.from.y) : std::fabs(p.x - street.from.x);
        const float along = alongX ? p.x : p.y;
        const float low =
            alongX ? std::min(street.from.x, street.to.x) : std::min(street.from.y, street.to.y);
        const float high =
            alongX ? std::max(street.from.x, street.to.x) : std::max(street.from.y, street.to.y);
        // A point past either end of a street is not beside it, however close it is to the
        // extended centre line.
        if (along < low || along > high) continue;
        // across has no sign, so one formula serves both sides. On a street 16 m wide the lane
        // centre is 4 m out, and a point 10 m from the centre line is 6 m from it.
        nearest = std::min(nearest, std::fabs(across - street.width / 4));
    }
    return nearest;
}

// The pavement is the rim of a block: inside its bounds, but outside the same bounds drawn in by
// the pavement's width. A point on a street is ruled out first.
bool onPavement(const CityPlan& plan, const Vector2& p) {
    if (plan.onStreet(p)) return false;
    return std::any_of(plan.blocks.begin(), plan.blocks.end(), [&](const Builder::CityBlock& b) {
        return b.bounds.contains(p) && !b.bounds.shrunk(CityPlan::pavementWidth).contains(p);
    });
}

}  // namespace

TEST(SampleGameplay, PlacesStandOnPavementsOfTheirZonesDistrictBesideALane) {
    for (const CityPlan* plan : {&CityPlan::sample(), &CityPlan::small()}) {
        const Builder::SampleGameplay gameplay = Builder::gameplayOf(*plan);
        ASSERT_EQ(gameplay.zones,
                  (std::vector<std::string>{"zavodskoy", "vokzalny", "zarechny", "tsentralny"}));
        for (const std::string& zone : gameplay.zones) {
            const auto count =
                std::count_if(gameplay.places.begin(), gameplay.places.end(),
                              [&](const auto& place) { return place.zoneName == zone; });
            EXPECT_GE(count, 2);
            EXPECT_LE(count, 4);
        }
        for (const Formats::PlaceDesc& place : gameplay.places) {
            SCOPED_TRACE(place.zoneName);
            const Vector2 ground{place.position.x, place.position.z};
            const int32_t district = plan->districtAt(ground);
            // A negative index means no district. The test must stop here, since the cast to
            // size_t below would turn it into a huge index.
            ASSERT_GE(district, 0);
            EXPECT_EQ(plan->districts[size_t(district)].name, place.zoneName);
            EXPECT_TRUE(onPavement(*plan, ground));
            EXPECT_LE(laneDistance(*plan, ground), 5);
            EXPECT_TRUE(std::all_of(place.name.begin(), place.name.end(), drawable));
        }
        const size_t zones = gameplay.zones.size();
        ASSERT_EQ(gameplay.minutes.size(), zones);
        // The table has a row and a column per zone. A zone is 0 minutes from itself, two
        // different zones are at least half a minute apart, and both directions take equally long.
        for (size_t i = 0; i < zones; ++i)
            for (size_t j = 0; j < zones; ++j) {
                if (i == j)
                    EXPECT_EQ(gameplay.minutes[i][j], 0);
                else
                    EXPECT_GE(gameplay.minutes[i][j], 0.5f);
                EXPECT_EQ(gameplay.minutes[i][j], gameplay.minutes[j][i]);
            }
        for (const auto* groups : {&gameplay.allGroups, &gameplay.anyGroups}) {
            EXPECT_EQ(groups->size(), 2u);
            for (const Formats::PlaceGroupDesc& group : *groups) {
                EXPECT_GE(group.places.size(), 2u);
                EXPECT_LE(group.places.size(), 4u);
                EXPECT_TRUE(std::all_of(group.name.begin(), group.name.end(), drawable));
                // Groups refer to places by name alone, so a name with no matching place would
                // lead nowhere.
                for (const std::u16string& name : group.places)
                    EXPECT_TRUE(std::any_of(gameplay.places.begin(), gameplay.places.end(),
                                            [&](const auto& place) { return place.name == name; }));
            }
        }
        for (const auto& [zone, name] : gameplay.zoneNames)
            EXPECT_TRUE(std::all_of(name.begin(), name.end(), drawable));
    }
}

namespace {

// The game started headless in the sample game folder.
class SampleGameplayFolder : public testing::Test {
protected:
    // previousSettings is a member and so already holds the old settings when this body replaces
    // them.
    SampleGameplayFolder() {
        Settings::instance() = Settings("settings.bin");
        GameProcess::reset();
        PlayerStats::reset();
        application = std::make_unique<Application>(nullptr, &input);
        std::vector<uint8_t> bytes;
        Formats::BytesOut out(bytes);
        Formats::writeEntityData(out, Builder::sampleEntityData());
        aimstream in(bytes.data(), int32_t(bytes.size()));
        // The entity data is written to memory and read back through a stream, under a file's
        // name. It goes in before the first update and before the level starts.
        EntityMng::instance()->load(in, "entity.bin");
        application->update(1.0f / 60);
        startLevel(*application, 1.0f / 60);
    }
    ~SampleGameplayFolder() override {
        // The application ends first, while the settings and game state it ran with are still in
        // place.
        application->terminate();
        Settings::instance() = previousSettings;
        GameProcess::reset();
        PlayerStats::reset();
        // The test below seeds the generator with 2026; a fixed seed here keeps that from reaching
        // later tests.
        Base::srand(1);
    }

    template <class T>
    static T* live(const char* instance) {
        // Gives null both for an unknown name and for an entity of another type. The pointer does
        // not own the entity.
        const Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(instance));
        return handle ? dynamic_cast<T*>(handle->entity()) : nullptr;
    }

    // Members are destroyed in reverse order, so the application goes before the input device it
    // points to, and the folder goes last.
    SampleGameFolder sampleFolder;
    const Settings previousSettings = Settings::instance();
    FakeInputDevice input;
    std::unique_ptr<Application> application;
};

}  // namespace

TEST_F(SampleGameplayFolder, PlacesAndZonesLoadAndBindAndANewGamesFirstOrderGoesElsewhere) {
    for (int32_t frame = 0; frame < 3; ++frame) application->update(1.0f / 60);
    Zones* zones = live<Zones>("glob\\ZonesMap");
    DeliveryPlacesMap* places = live<DeliveryPlacesMap>("glob\\PlacesMap");
    ASSERT_TRUE(zones);
    ASSERT_TRUE(places);
    EXPECT_TRUE(GameProcess::instance().placesBound);
    ASSERT_EQ(zones->zones.size(), 4u);
    EXPECT_EQ(zones->nameTranslations.at("tsentralny"), u"Центральный");
    EXPECT_EQ(places->allGroups.size(), 2u);
    for (const Zone& zone : zones->zones) {
        EXPECT_GE(zone.places.size(), 2u) << zone.name;
        // Binding fills each zone with pointers to places, and a place must name the zone that
        // holds it.
        for (const Place* place : zone.places) EXPECT_EQ(place->zoneName, zone.name);
    }

    PlayerStats::instance().earned = 1000;
    PlayerStats::instance().money = 1000;
    // With a fixed seed the order's random choices are the same on each run.
    Base::srand(2026);
    const Zone& from = zones->findZone("zavodskoy");
    const std::optional<Order> order =
        generateOrder(Order(), {from, *zones, *places, PlayerStats::instance()});
    ASSERT_TRUE(order);
    EXPECT_EQ(order->kind, Order::OnePlace);
    EXPECT_EQ(order->condition, Order::NoCondition);
    EXPECT_NE(order->zoneName, "zavodskoy");
    EXPECT_TRUE(zones->hasZone(order->zoneName));
    EXPECT_GT(order->time, 0);
}
