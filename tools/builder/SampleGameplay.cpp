#include "builder/SampleGameplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "car/CarHUDFrame.h"
#include "car/HudGeometry.h"
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"

namespace Builder {

namespace {

const char* const placesType = "world\\PlacesMap";
const char* const zonesType = "world\\ZonesMap";

// A passenger walks this fast, in metres per second: the time a trip allows.
constexpr float walkingSpeed = 2;
constexpr float shortestTrip = 0.5f;

struct DistrictPlaces {
    const char* district;
    const char16_t* displayName;
    std::array<const char16_t*, 3> places;
};

const std::array<DistrictPlaces, 4> districtPlaces = {{
    {"zavodskoy", u"Заводской", {u"Рынок", u"Стадион", u"Больница"}},
    {"vokzalny", u"Вокзальный", {u"Вокзал", u"Почта", u"Гостиница"}},
    {"zarechny", u"Заречный", {u"Школа", u"Пристань", u"Аптека"}},
    {"tsentralny", u"Центральный", {u"Театр", u"Музей", u"Библиотека"}},
}};

// The middle of one edge of a block (0 south, 1 north, 2 west, 3 east), placeOffset from the
// centre line of the street along it; nothing when no street runs along that edge.
std::optional<Vector2> pavementPlace(const CityPlan& plan, const GroundRect& block, int32_t edge) {
    const Vector2 centre = block.centre();
    const std::array<Vector2, 4> outward = {{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
    const std::array<Vector2, 4> kerb = {{{centre.x, block.minZ},
                                          {centre.x, block.maxZ},
                                          {block.minX, centre.y},
                                          {block.maxX, centre.y}}};
    const Vector2 out = outward[size_t(edge)];
    const Vector2 place = kerb[size_t(edge)] - out * (placeOffset - CityPlan::streetWidth / 2);
    // The street's centre line lies half a street out from the kerb.
    const Vector2 streetCentre = kerb[size_t(edge)] + out * (CityPlan::streetWidth / 2);
    if (!plan.onStreet(streetCentre) || plan.onStreet(place) || plan.onForecourt(place))
        return std::nullopt;
    return place;
}

// A name on the small map: its point and its text's box beside it in pixels.
struct MapLabel {
    Vector2 point;  // on the ground
    std::u16string text;
    float height, shift;  // of the text, and its start right of the point
};

// A label's box on the small map turned to that yaw, its car at the origin; a character is
// taken as 0.6 of the text's height wide, a little wider than the map font's widest.
GroundRect labelBox(const MapLabel& label, float yaw) {
    const MapView view(mapMode(false), 600, 1, Vector3::zero, yaw);
    const Vector2 at = view.project(toMapSpace({label.point.x, 0, label.point.y}));
    const float width = 0.6f * label.height * float(label.text.size());
    return {at.x + label.shift, at.y - 10, at.x + label.shift + width, at.y - 10 + label.height};
}

// Whether a label stays clear of the others on the small map while the car drives along x or
// along z, either way.
bool labelClear(const MapLabel& label, const std::vector<MapLabel>& others) {
    constexpr float quarter = 1.5707963f;
    for (int32_t turn = 0; turn < 4; ++turn)
        for (const MapLabel& other : others) {
            const GroundRect a = labelBox(label, float(turn) * quarter);
            const GroundRect b = labelBox(other, float(turn) * quarter);
            if (a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ)
                return false;
        }
    return true;
}

// The garage's blinking label at its largest.
MapLabel garageLabelOnMap() {
    return {{CityPlan::garageEntrance.x, CityPlan::garageEntrance.z}, garageLabel, 30, 8};
}

// Three places spread over the district's blocks, each on the next side of its block, where
// their labels stay clear of those labelled before; on a plan too small for that, where they
// come.
std::vector<Vector2> districtSpots(const CityPlan& plan, int32_t district,
                                   const DistrictPlaces& names, std::vector<MapLabel>& labelled) {
    std::vector<const CityBlock*> blocks;
    for (const CityBlock& block : plan.blocks)
        if (block.district == district) blocks.push_back(&block);
    std::vector<Vector2> spots;
    const size_t wanted = districtPlaces[0].places.size();
    const auto taken = [&spots](const Vector2& p) {
        return std::any_of(spots.begin(), spots.end(),
                           [&p](const Vector2& s) { return (s - p).length() < 1; });
    };
    for (const bool clearLabels : {true, false})
        for (size_t i = 0; i < blocks.size() && spots.size() < wanted; ++i) {
            // Blocks a third of the district's list apart first, then their neighbours.
            const size_t stride = std::max<size_t>(blocks.size() / wanted, 1);
            const CityBlock& block = *blocks[((i % wanted) * stride + i / wanted) % blocks.size()];
            for (int32_t side = 0; side < 4; ++side) {
                const int32_t edge = int32_t(spots.size() + size_t(side)) % 4;
                const std::optional<Vector2> spot = pavementPlace(plan, block.bounds, edge);
                if (!spot || taken(*spot)) continue;
                const MapLabel label{*spot, names.places[spots.size()], 16, 2};
                if (clearLabels && !labelClear(label, labelled)) continue;
                labelled.push_back(label);
                spots.push_back(*spot);
                break;
            }
        }
    if (spots.size() < wanted)
        throw Base::Errors::Simple("district \"" + plan.districts[size_t(district)].name +
                                   "\" has too few blocks on streets for its places");
    return spots;
}

float streetDistance(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) + std::fabs(a.z - b.z);
}

// Minutes between two zones: the mean street distance between their places at walking speed.
float zoneMinutes(const std::vector<Formats::PlaceDesc>& places, const std::string& a,
                  const std::string& b) {
    float total = 0;
    int32_t pairs = 0;
    for (const Formats::PlaceDesc& from : places)
        for (const Formats::PlaceDesc& to : places)
            if (from.zoneName == a && to.zoneName == b) {
                total += streetDistance(from.position, to.position);
                ++pairs;
            }
    return std::max(total / float(pairs) / walkingSpeed / 60, shortestTrip);
}

}  // namespace

SampleGameplay gameplayOf(const CityPlan& plan) {
    SampleGameplay gameplay;
    std::vector<MapLabel> labelled = {garageLabelOnMap()};
    for (const DistrictPlaces& zone : districtPlaces) {
        const auto found =
            std::find_if(plan.districts.begin(), plan.districts.end(),
                         [&](const CityDistrict& d) { return d.name == zone.district; });
        if (found == plan.districts.end())
            throw Base::Errors::Simple(std::string("the plan has no district \"") + zone.district +
                                       "\"");
        const std::vector<Vector2> spots =
            districtSpots(plan, int32_t(found - plan.districts.begin()), zone, labelled);
        for (size_t i = 0; i < spots.size(); ++i)
            gameplay.places.push_back(
                {zone.district, zone.places[i], {spots[i].x, CityPlan::kerbHeight, spots[i].y}});
        gameplay.zones.push_back(zone.district);
        gameplay.zoneNames.push_back({zone.district, zone.displayName});
    }
    const size_t count = gameplay.zones.size();
    gameplay.minutes.assign(count, std::vector<float>(count, 0.0f));
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < count; ++j)
            if (i != j)
                gameplay.minutes[i][j] =
                    zoneMinutes(gameplay.places, gameplay.zones[i], gameplay.zones[j]);
    gameplay.allGroups = {{u"Поручения", {u"Почта", u"Больница", u"Школа"}},
                          {u"Экскурсия", {u"Театр", u"Музей", u"Вокзал", u"Пристань"}}};
    gameplay.anyGroups = {{u"Лекарства", {u"Больница", u"Аптека"}},
                          {u"Ночлег", {u"Гостиница", u"Вокзал", u"Стадион"}}};
    return gameplay;
}

void addSampleGameplay(Formats::EntityDataDesc& data) {
    const int32_t end = int32_t(EntityDependency::endBit);
    data.types.push_back({"Zones",
                          zonesType,
                          {"zones", "time_table", "names_translation", "gameplay"},
                          {end, end, end, end},
                          {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 4}},
                          {}});
    data.types.push_back({"DeliveryPlacesMap",
                          placesType,
                          {"places", "groups"},
                          {end, end},
                          {{-1, 0}, {0, 1}, {1, 2}},
                          {}});
    for (Formats::CommandListDesc& list : data.commandLists)
        if (list.name == "startup")
            for (const auto& [type, instance] :
                 {std::pair{zonesType, "glob\\ZonesMap"}, std::pair{placesType, "glob\\PlacesMap"}})
                list.commands.push_back(
                    {"create",
                     {Base::nameValue(type), Base::nameValue(instance), Base::intValue(1),
                      Base::nameValue("global"), Base::nameValue("ctxGlob")}});
}

void addSampleGameplayRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context != "ctxGlob") return;
    const SampleGameplay gameplay = gameplayOf(CityPlan::chosen());
    const int32_t nothing = stage.addValue([](aostream&) {});
    const int32_t zones =
        stage.addValue([=](aostream& out) { Formats::writeZones(out, gameplay.zones); });
    const int32_t table =
        stage.addValue([=](aostream& out) { Formats::writeTimeTable(out, gameplay.minutes); });
    const int32_t names = stage.addValue(
        [=](aostream& out) { Formats::writeNamesTranslation(out, gameplay.zoneNames); });
    const int32_t rules = stage.addValue([](aostream& out) { Formats::writeGameplay(out, 0); });
    stage.records.push_back(
        {zonesType, {}, {{0, nothing}, {1, zones}, {2, table}, {3, names}, {4, rules}}});
    const int32_t places =
        stage.addValue([=](aostream& out) { Formats::writePlaces(out, gameplay.places); });
    const int32_t groups = stage.addValue(
        [=](aostream& out) { Formats::writeGroups(out, gameplay.allGroups, gameplay.anyGroups); });
    stage.records.push_back({placesType, {}, {{0, nothing}, {1, places}, {2, groups}}});
}

}  // namespace Builder
