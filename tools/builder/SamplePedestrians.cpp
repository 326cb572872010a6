/*
 * Supplies a city's pedestrians in four parts that must agree: entity types, stage records, placed
 * locators and sound files. The names in pedestrianTypes serve as entity types, record names and
 * locator tags, while "man" and "woman" name both the voice sets and the sound folders. The zone
 * names come from gameplayOf: the records and sounds ask for the chosen plan, the placements use
 * the plan passed in. The voices are synthesised, one WAV for each distinct phrase file in each
 * set.
 */
#include "builder/SamplePedestrians.h"

#include "builder/SampleGameplay.h"
#include "builder/SampleObjects.h"
#include "builder/SampleScenes.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "formats/CharacterDataWriter.h"
#include "formats/WavWriter.h"
#include "render/ITransform.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace Builder {

namespace {

const char* const soundsType = "world\\ChrsSndMgr";
const char* const figureType = "pedestrianFigure";

struct PedestrianType {
    const char* name;
    Formats::CharacterTypeDesc values;
};

// Most hail any car; one only the girl, one asks for a better car than the first.
const std::vector<PedestrianType>& pedestrianTypes() {
    static const std::vector<PedestrianType> all = {
        {"pedestrianMan", {figureType, "man", 1.0f, 0.5f, 0, -1}},
        {"pedestrianWoman", {figureType, "woman", 1.25f, 0.6f, 0, -1}},
        {"pedestrianBusinessman", {figureType, "man", 1.5f, 0.4f, 2, -1}},
        {"pedestrianFan", {figureType, "woman", 1.0f, 0.5f, 1, 1}},
    };
    return all;
}

// At the kerb, as one waiting for a taxi stands, and clear of the props further in.
constexpr float fromKerb = 0.6f;
constexpr float aheadOfStart = 20;
// Pedestrians besides the one ahead of the start, spread over the streets.
constexpr int32_t spreadCount = 11;

// Gives the name of the district at the point, but only if it is among the zones. A point outside
// the districts, or in one without a zone, gives an empty name, which makes the loop in
// pedestrianPlacements skip the spot.
std::string zoneAt(const CityPlan& plan, const std::vector<std::string>& zones, const Vector2& p) {
    const int32_t district = plan.districtAt(p);
    if (district < 0) return "";
    const std::string& name = plan.districts[size_t(district)].name;
    return std::find(zones.begin(), zones.end(), name) != zones.end() ? name : "";
}

// Standing at the ground point, facing the street (its -z axis towards the kerb).
Formats::SceneNodeDesc placement(const std::string& type, int32_t index, const Vector2& at,
                                 const Vector2& towardsStreet, const std::string& zone) {
    Formats::SceneNodeDesc node;
    node.type = "Locator";
    node.name = "pedestrian" + std::to_string(index);
    node.tag = type;
    node.flags = Node::FlagDrawn;
    // The street's direction is negated because looking takes the direction of the +z axis, and it
    // is -z that has to face the kerb. Ground y becomes world z.
    node.transform = looking({at.x, CityPlan::kerbHeight, at.y},
                             {-towardsStreet.x, 0, -towardsStreet.y});
    node.payload = Formats::SceneLocatorDesc{{{"currentZone", Base::stringValue(zone)}}};
    return node;
}

// The street the start lies on, running east from its west end.
const CityStreet& startStreet(const CityPlan& plan, const Vector3& start) {
    // front() needs at least one street, and it is also the answer when no street runs exactly
    // east-west. Otherwise the smallest offset in z wins, the first street on a tie.
    const CityStreet* found = &plan.streets.front();
    float best = 1e9f;
    for (const CityStreet& street : plan.streets) {
        if (street.from.y != street.to.y) continue;
        const float off = std::fabs(street.from.y - start.z);
        if (off < best) best = off, found = &street;
    }
    return *found;
}

// A short voiced chirp: a base pitch that rises or falls, shaped by a soft envelope.
std::vector<uint8_t> phraseSamples(float pitch, float glide, float seconds, uint32_t rate) {
    const auto count = int32_t(seconds * float(rate));
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < count; ++i) {
        const float t = float(i) / float(rate);
        const float u = t / seconds;
        const float frequency = pitch * (1 + glide * u);
        // Half a sine wave, 0 at the ends and 1 in the middle, so that the chirp starts and stops
        // without a click.
        const float envelope = std::sin(std::numbers::pi_v<float> * u);
        // Because frequency itself moves with t, the heard pitch moves twice as far: a glide of
        // 0.3 takes 140 Hz to 140 x 1.6 = 224 Hz at the end, not 182.
        const float phase = 2 * std::numbers::pi_v<float> * frequency * t;
        const float value =
            envelope * (0.6f * std::sin(phase) + 0.25f * std::sin(2 * phase) +
                        0.1f * std::sin(3 * phase));
        // The harmonic weights add up to 0.95, so a sample stays within 19000 and fits 16 bits.
        // The step through int16_t keeps negative values in two's complement, and the low byte
        // goes first, as WAV expects: -2 becomes fe ff.
        const auto sample = uint16_t(int16_t(std::lround(value * 20000.0f)));
        bytes.push_back(uint8_t(sample & 0xff));
        bytes.push_back(uint8_t(sample >> 8));
    }
    return bytes;
}

// Every phrase the states say, shared by both sets; the hail differs by set and by the
// player's character.
Formats::PhraseListDesc sharedPhrases(const std::vector<std::string>& zones) {
    Formats::PhraseListDesc shared{"shared", {}};
    for (const char* key :
         {"idle", "indignation", "springBack", "die", "point", "car", "money", "springOut"})
        shared.phrases.push_back({key, key});
    // Each zone gets a key of its own, yet they share the one file "sit".
    for (const std::string& zone : zones) shared.phrases.push_back({"sit_" + zone, "sit"});
    return shared;
}

std::vector<Formats::PhraseListDesc> voiceSets() {
    std::vector<Formats::PhraseListDesc> sets;
    for (const char* name : {"man", "woman"})
        sets.push_back({name,
                        {{"hitching", "hitching"},
                         {"hitching_b", "hitching_b"},
                         {"hitching_g", "hitching_g"}}});
    return sets;
}

}  // namespace

Vector3 pedestrianAheadOfStart(const CityPlan& plan) {
    const Vector3 start = startPlace(plan).translation;
    // The street's centre line is the reference, not start.z, so the start's own offset across the
    // street does not matter: a street 10 wide puts the figure 5.6 from its middle.
    const CityStreet& street = startStreet(plan, start);
    // Looking along +x, the right-hand pavement lies towards -z.
    return {start.x + aheadOfStart, CityPlan::kerbHeight,
            street.from.y - (street.width / 2 + fromKerb)};
}

Formats::SceneNodeDesc pedestrianPlacements(const CityPlan& plan) {
    const std::vector<std::string> zones = gameplayOf(plan).zones;
    Formats::SceneNodeDesc group;
    group.name = "pedestrians";
    group.flags = Node::FlagDrawn;
    const Vector3 ahead = pedestrianAheadOfStart(plan);
    group.children.push_back(placement(pedestrianTypes()[0].name, 0, {ahead.x, ahead.z}, {0, 1},
                                       zoneAt(plan, zones, {ahead.x, ahead.z})));
    // Halfway along every few streets, alternating sides and types, where a zone lies.
    int32_t placed = 1;
    // 40 streets give a stride of 3. Fewer than 11 would give 0 and hold the loop on the first
    // street, so the stride is at least 1.
    const size_t stride = std::max<size_t>(1, plan.streets.size() / spreadCount);
    for (size_t i = 0; i < plan.streets.size() && placed <= spreadCount; i += stride) {
        const CityStreet& street = plan.streets[i];
        const Vector2 run = street.to - street.from;
        const Vector2 along = run * (1 / run.length());
        const Vector2 side{-along.y, along.x};
        // The side follows the number of figures placed, not the street index, so after a rejected
        // spot the next street is tried with the same side and type. Rejections are not made up
        // for, so fewer than eleven may result.
        const float s = placed % 2 ? 1.0f : -1.0f;
        const Vector2 at = street.from + run * 0.5f + side * (s * (street.width / 2 + fromKerb));
        const std::string zone = zoneAt(plan, zones, at);
        if (zone.empty() || !onPavement(plan, at)) continue;
        const PedestrianType& type = pedestrianTypes()[size_t(placed) % pedestrianTypes().size()];
        group.children.push_back(placement(type.name, placed, at, side * -s, zone));
        ++placed;
    }
    return group;
}

void addSamplePedestrians(Formats::EntityDataDesc& data) {
    const int32_t noDependency = int32_t(EntityDependency::endBit);
    for (const PedestrianType& type : pedestrianTypes())
        data.types.push_back(
            {"Character", type.name, {"res"}, {noDependency}, {{-1, 0}, {0, 1}}, {}});
    data.types.push_back(
        {"CharsSoundManager", soundsType, {"res"}, {noDependency}, {{-1, 0}, {0, 1}}, {}});
    // The create command goes only into a "startup" list that is already there, so the command
    // lists have to be filled in before this call.
    for (Formats::CommandListDesc& list : data.commandLists)
        if (list.name == "startup")
            list.commands.push_back(
                {"create",
                 {Base::nameValue(soundsType), Base::nameValue("glob\\ChrsSndMgr"),
                  Base::intValue(1), Base::nameValue("global"), Base::nameValue("ctxGlob")}});
}

void addSamplePedestrianRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context != "ctxGlob") return;
    const int32_t nothing = stage.addValue([](aostream&) {});
    for (const PedestrianType& type : pedestrianTypes()) {
        // The callback keeps a reference to the type, which stays valid because pedestrianTypes
        // returns a static list; the zones below are local and therefore captured by copy.
        const int32_t res = stage.addValue(
            [&type](aostream& out) { Formats::writeCharacterType(out, type.values); });
        stage.records.push_back({type.name, {}, {{0, nothing}, {1, res}}});
    }
    const std::vector<std::string> zones = gameplayOf(CityPlan::chosen()).zones;
    const int32_t sounds = stage.addValue([zones](aostream& out) {
        Formats::writeCharSounds(out, sharedPhrases(zones), voiceSets());
    });
    stage.records.push_back({soundsType, {}, {{0, nothing}, {1, sounds}}});
}

void writeSamplePedestrianSounds(const std::string& folder) {
    constexpr uint32_t rate = 11025;
    const Formats::WavFormat mono{1, rate, 16};
    const std::vector<std::string> zones = gameplayOf(CityPlan::chosen()).zones;
    // Each file once, though several keys may share it.
    std::vector<std::string> files;
    // The first voice set is enough, since both sets name the same files. With at least one zone
    // this gives 8 + 1 + 3 = 12 files for each set.
    for (const Formats::PhraseListDesc& list : {sharedPhrases(zones), voiceSets()[0]})
        for (const auto& [key, file] : list.phrases)
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    for (const auto& [set, pitch] : {std::pair{"man", 140.0f}, std::pair{"woman", 260.0f}}) {
        const std::string path = folder + "/sounds/" + set;
        std::filesystem::create_directories(path);
        for (size_t i = 0; i < files.size(); ++i) {
            // Questions rise, complaints fall.
            const float glide = float(int32_t(i % 3) - 1) * 0.3f;
            // The position in files decides the sound: the glide runs through -0.3, 0 and 0.3, and
            // the pitch rises by 5 percent of the base a step, so index 11 of "man" starts at 140
            // x 1.55 = 217 Hz. Reordering the phrases therefore alters the voices.
            Formats::writeWavFile(path + "/" + files[i] + ".wav", mono,
                                  phraseSamples(pitch * (1 + 0.05f * float(i)), glide, 0.35f, rate));
        }
    }
}

}  // namespace Builder
