/*
 * Checks how zones and delivery places are read from encoded properties, tied to each other and
 * drawn from. The tests fill the entities one property at a time, then look at their fields or ask
 * for a zone, a travel time or a destination. Zones get their places only through bindZones, so it
 * has to run before a draw that should find one. The player stats and the random seed outlive a
 * test, so the fixture sets both before it and resets them after it. The last test feeds in
 * damaged payloads and compares the error text.
 */
#include <gtest/gtest.h>

#include "core/base/Errors.h"
#include "core/base/Random.h"
#include "core/base/StreamEncoders.h"
#include "game/DeliveryPlacesMap.h"
#include "game/GameplayDataFixture.h"
#include "game/PlayerStats.h"
#include "game/Zones.h"

namespace {

class ZonesTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerStats::reset();
        // Travel times come out multiplied by this factor, so a table value of 5 is expected as 10
        // below.
        PlayerStats::instance().tariffFactor = 2.0f;
        // A fixed seed makes the random picks the same on each run.
        Base::srand(7);
    }
    void TearDown() override {
        // Without this the factor of 2 would leak into whatever test runs next in the same
        // process.
        PlayerStats::reset();
        Base::srand(1);
    }

    Base::RCRef<Zones> zones{new Zones};
    Base::RCRef<DeliveryPlacesMap> places{new DeliveryPlacesMap};
};

// Only x varies: z is derived as 2 * x, so places given different x values can be told apart by
// position.
Formats::PlaceDesc place(const std::string& zone, const std::u16string& name, float x = 0) {
    return {zone, name, {x, 0.15f, 2 * x}};
}

}  // namespace

TEST_F(ZonesTest, TheTableIsSymmetricAndTheLaterValueStands) {
    // Rows may be shorter than the number of zones. The second row stops before "c", so the time
    // between "b" and "c" comes only from the 7 in the third row, and 7 * 2 gives the 14 expected
    // in the other direction.
    initZones(*zones, {"a", "b", "c"},
              {
                  {0, 5},
                  {5, 0},
                  {0, 7, 0},
              });
    EXPECT_FLOAT_EQ(zones->travelTime(zones->zones[0], zones->zones[1]), 10);
    EXPECT_FLOAT_EQ(zones->travelTime(zones->zones[1], zones->zones[0]), 10);
    EXPECT_FLOAT_EQ(zones->travelTime(zones->zones[1], zones->zones[2]), 14);

    // The two directions disagree here. Row 0 sets the pair to 5, then row 1 sets it to 3, and the
    // mirrored write replaces both cells.
    initProperty(*zones, "time_table", [](aostream& out) {
        Formats::writeTimeTable(out, {{0, 5}, {3, 0}});
    });
    EXPECT_FLOAT_EQ(zones->table[0][1], 3);
    EXPECT_FLOAT_EQ(zones->table[1][0], 3);
}

TEST_F(ZonesTest, ZonesAreFoundByExactNameElseTheEmptyZoneWithNoTime) {
    initZones(*zones, {"a", "b"}, {{0, 5}, {5, 0}});
    EXPECT_EQ(zones->findZone("b").index, 1);
    EXPECT_TRUE(zones->hasZone("a"));
    Zone& missing = zones->findZone("B");
    // Compared by address: a failed lookup returns the one shared empty zone, not a new object.
    // Its index of -1 marks it as outside the table.
    EXPECT_EQ(&missing, &Zones::emptyZone());
    EXPECT_EQ(missing.index, -1);
    EXPECT_FALSE(zones->hasZone("B"));
    EXPECT_EQ(zones->travelTime(missing, zones->zones[1]), 0);
    EXPECT_EQ(zones->travelTime(zones->zones[0], missing), 0);
    Zone outside;
    // With two zones the valid indexes are 0 and 1, so 2 is the first one past the table; it must
    // give 0 instead of reading beyond the end.
    outside.index = 2;
    EXPECT_EQ(zones->travelTime(zones->zones[0], outside), 0);
}

TEST_F(ZonesTest, ZonesStillCoolingArePickedOnlyWhenNoOtherIs) {
    initZones(*zones, {"a", "b", "c"}, {});
    zones->zones[1].cooldown = 5;
    zones->zones[2].cooldown = 5;
    // Many picks, because a single one could hit the only zone that is not cooling by chance.
    for (int32_t pick = 0; pick < 50; ++pick) EXPECT_EQ(zones->pickZone(), &zones->zones[0]);
    // Now all three are cooling, and a zone must still come back: cooldown is a preference, not a
    // ban.
    zones->zones[0].cooldown = 5;
    EXPECT_NE(zones->pickZone(), nullptr);
}

TEST_F(ZonesTest, ADrawnZoneWaitsAsManyDrawsAsThereAreZones) {
    // From "a" only "b" has a time above 0, so the draw can end in one way whatever the random
    // numbers are. Its time is 1 * 2 = 2, and its cooldown becomes 3, the number of zones.
    initZones(*zones, {"a", "b", "c"}, {{0, 1, 0}, {1, 0, 3}, {0, 3, 0}});
    initPlaces(*places, {place("a", u"Рынок"), place("b", u"Театр"), place("c", u"Вокзал")});
    places->bindZones(*zones);
    // High enough that it stays above 0 for many tries, so the lowering can be seen on a zone that
    // is not drawn.
    zones->zones[2].cooldown = 40;
    const std::optional<Zones::Destination> destination = zones->drawDestination(zones->zones[0]);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->place, zones->zones[1].places[0]);
    EXPECT_FLOAT_EQ(destination->time, 2);
    EXPECT_EQ(zones->zones[1].cooldown, 3);
    // Lowered once for every try, the last one included.
    EXPECT_LT(zones->zones[2].cooldown, 40);
}

TEST_F(ZonesTest, NoZoneAtAPositiveTimeWithPlacesEndsTheDraw) {
    // Both zones have places, so the zero times alone rule them out.
    initZones(*zones, {"a", "b"}, {{0, 0}, {0, 0}});
    initPlaces(*places, {place("a", u"Рынок"), place("b", u"Театр")});
    places->bindZones(*zones);
    EXPECT_FALSE(zones->drawDestination(zones->zones[0]));
    // The empty zone has a time of 0 to every zone, so no destination qualifies from there either.
    EXPECT_FALSE(zones->drawDestination(Zones::emptyZone()));

    // With no zones at all there is nothing to pick, which must end in null and an empty result,
    // not an endless search.
    Base::RCRef<Zones> none{new Zones};
    EXPECT_EQ(none->pickZone(), nullptr);
    EXPECT_FALSE(none->drawDestination(Zones::emptyZone()));
}

TEST_F(ZonesTest, ZonesBindEachPlaceNameOnceToItsFirstPlace) {
    initZones(*zones, {"a", "b"}, {{0, 5}, {5, 0}});
    // The repeated name differs in x, which shows that the first place stands. The last place
    // names a zone that does not exist.
    initPlaces(*places, {place("a", u"Рынок", 1), place("a", u"Рынок", 2), place("b", u"Театр"),
                         place("nowhere", u"Цирк")});
    places->bindZones(*zones);
    const Zone& a = zones->zones[0];
    ASSERT_EQ(a.placeNames, std::vector<std::u16string>{u"Рынок"});
    ASSERT_EQ(a.places.size(), 1u);
    // The zone points at the map's own element, not at a copy, so the binding holds only while
    // that element stays where it is.
    EXPECT_EQ(a.places[0], &places->places[0]);
    EXPECT_EQ(zones->zones[1].places.size(), 1u);
    // The empty zone is shared, so a place of an unknown zone must not be added to it, or it would
    // show up in later lookups.
    EXPECT_TRUE(Zones::emptyZone().placeNames.empty());
}

TEST_F(ZonesTest, GroupsHoldCopiesAndUnknownNamesGiveEmptyPlaces) {
    initPlaces(*places, {place("a", u"Рынок", 1), place("b", u"Театр", 2)},
               {{u"Все", {u"Театр", u"Театр", u"Нигде"}}}, {});
    ASSERT_EQ(places->allGroups.size(), 1u);
    const std::vector<Place>& group = places->allGroups[0].places;
    // Repeated names stay repeated, and an unknown name keeps its slot as an empty place, so three
    // names give three places.
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0].name, u"Театр");
    EXPECT_EQ(group[1].position.x, 2);
    EXPECT_TRUE(group[2].name.empty());
    EXPECT_TRUE(group[2].zoneName.empty());
    EXPECT_EQ(group[2].position.x, 0);
    EXPECT_EQ(group[2].value, 3.0f);
    EXPECT_TRUE(places->anyGroups.empty());
    // Lookup is by exact case: the same word with a small first letter is not found.
    EXPECT_TRUE(places->findPlace(u"рынок").name.empty());

    initPlaces(*places, {place("a", u"Рынок")}, {},
               {{u"Один", {u"Рынок"}}, {u"Другой", {u"Рынок", u"Рынок"}}});
    // Reading the map again replaces the earlier groups instead of adding to them.
    EXPECT_TRUE(places->allGroups.empty());
    ASSERT_EQ(places->anyGroups.size(), 2u);
    EXPECT_EQ(places->anyGroups[1].name, u"Другой");
}

TEST_F(ZonesTest, PropertiesRoundTripThroughTheWriter) {
    initZones(*zones, {"zavodskoy", "vokzalny"}, {{0, 1.5f}, {1.5f, 0}});
    initProperty(*zones, "names_translation", [](aostream& out) {
        Formats::writeNamesTranslation(out,
                                       {{"zavodskoy", u"Заводской"}, {"vokzalny", u"Вокзальный"}});
    });
    // Four different bytes, so a wrong byte order would change the value.
    initProperty(*zones, "gameplay",
                 [](aostream& out) { Formats::writeGameplay(out, 0x01020304); });
    EXPECT_EQ(zones->zones[1].name, "vokzalny");
    EXPECT_EQ(zones->zones[1].index, 1);
    EXPECT_EQ(zones->nameTranslations.at("zavodskoy"), u"Заводской");
    EXPECT_EQ(zones->gameplay, 0x01020304u);

    initPlaces(*places, {{"vokzalny", u"Вокзал", {1.5f, 0.15f, -3}}});
    ASSERT_EQ(places->places.size(), 1u);
    EXPECT_EQ(places->places[0].zoneName, "vokzalny");
    EXPECT_EQ(places->places[0].name, u"Вокзал");
    EXPECT_EQ(places->places[0].position.z, -3);
    EXPECT_TRUE(places->places[0].places.empty());
}

namespace {

struct BadPayload {
    // A label for the failure output only.
    const char* what;
    const char* property;
    std::vector<uint8_t> bytes;
    // Searched for inside the error text, so it may be just a part of it.
    const char* message;
};

template <class Write>
std::vector<uint8_t> bytesOf(Write&& write, size_t cut = 0) {
    // The cut is taken off the end and must not be larger than the payload, or the unsigned
    // subtraction wraps round.
    std::vector<uint8_t> bytes = encodedBytes(write);
    bytes.resize(bytes.size() - cut);
    return bytes;
}

std::string initError(Entity& entity, const BadPayload& bad) {
    aimstream in(bad.bytes.data(), int32_t(bad.bytes.size()));
    try {
        entity.init(in, Base::Name(bad.property), Entity::Fresh);
    } catch (const Base::Errors::Unknown& error) {
        return error.message();
    }
    // Matches none of the expected messages, so a payload that is wrongly accepted fails its case.
    return "no error";
}

}  // namespace

TEST_F(ZonesTest, BadPayloadsNameTheEntityPropertyAndRecord) {
    initZones(*zones, {"a", "b"}, {});
    const auto zoneNames = [](aostream& out) { Formats::writeZones(out, {"a", "bb"}); };
    const auto tableOf = [](std::vector<std::vector<float>> rows) {
        return [rows](aostream& out) { Formats::writeTimeTable(out, rows); };
    };
    const auto names = [](aostream& out) { Formats::writeNamesTranslation(out, {{"a", u"Аа"}}); };
    // Records are counted from 1 but rows from 0, which is why the third row of a two-zone table
    // reads "record 3 of 3: row 2". Damage to the count itself is reported without a record, as
    // none has been started.
    const std::vector<BadPayload> zoneCases = {
        {"zones cut", "zones", bytesOf(zoneNames, 1), "Zones \"zones\": record 2 of 2"},
        {"no count", "zones", {1, 0}, "Zones \"zones\""},
        {"count past data", "zones", bytesOf([](aostream& out) { writeInt32(out, 1 << 30); }),
         "Zones \"zones\""},
        {"row cut", "time_table", bytesOf(tableOf({{0, 1}, {1, 0}}), 2),
         "Zones \"time_table\": record 2 of 2"},
        {"rows past zones", "time_table", bytesOf(tableOf({{0}, {0}, {0}})),
         "Zones \"time_table\": record 3 of 3: row 2 is past the 2 zones"},
        {"columns past zones", "time_table", bytesOf(tableOf({{0, 1, 2}})),
         "Zones \"time_table\": record 1 of 1: 3 columns for 2 zones"},
        {"translation cut", "names_translation", bytesOf(names, 1),
         "Zones \"names_translation\": record 1 of 1"},
        {"gameplay cut", "gameplay", {1, 2}, "Zones \"gameplay\""},
    };
    for (const BadPayload& bad : zoneCases) {
        // Start from two zones each time: the table cases depend on that number, and an earlier
        // bad payload may have changed the entity.
        initZones(*zones, {"a", "b"}, {});
        EXPECT_NE(initError(*zones, bad).find(bad.message), std::string::npos)
            << bad.what << ": " << initError(*zones, bad);
    }

    // One more than the 15 places a group may have.
    std::vector<std::u16string> sixteen(16, u"Рынок");
    const std::vector<BadPayload> placeCases = {
        {"place cut", "places",
         bytesOf([](aostream& out) { Formats::writePlaces(out, {place("a", u"Рынок")}); }, 4),
         "DeliveryPlacesMap \"places\": record 1 of 1"},
        {"group cut", "groups",
         bytesOf(
             [](aostream& out) {
                 // The any-groups follow the all-groups, so the 7 bytes cut are the 4 of the empty
                 // any-groups count and 3 from the end of this group.
                 Formats::writeGroups(out, {{u"Все", {u"Рынок"}}}, {});
             },
             7),
         "DeliveryPlacesMap \"groups\" all-groups: record 1 of 1"},
        {"any-groups missing", "groups",
         bytesOf([](aostream& out) { Formats::writeGroups(out, {}, {}); }, 4),
         "DeliveryPlacesMap \"groups\" any-groups"},
        {"sixteen places", "groups", bytesOf([&](aostream& out) {
             Formats::writeGroups(out, {}, {{u"Много", sixteen}});
         }),
         "DeliveryPlacesMap \"groups\" any-groups: record 1 of 1: 16 places, more than 15"},
    };
    for (const BadPayload& bad : placeCases)
        EXPECT_NE(initError(*places, bad).find(bad.message), std::string::npos)
            << bad.what << ": " << initError(*places, bad);
}
