/*
 * Turns the chosen city plan into the level's types, stage records and district packs. Each
 * district has three detail variants, each with a context of its own, and a context's name is the
 * only thing passed around: findContext takes it back to a district and a row of the variants
 * table. That row then supplies the scene name, the mesh builder and the sky blockers, so records
 * and pack agree. The global context is handled apart and holds the level, the road network and
 * the city scene.
 */
#include "builder/SampleLevel.h"

#include "builder/CityMesh.h"
#include "builder/CityNetwork.h"
#include "builder/CityPlan.h"
#include "builder/CitySkyLight.h"
#include "builder/CityTextures.h"
#include "builder/SampleCity.h"
#include "builder/SampleScenes.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"

#include <array>

namespace Builder {

namespace {

using Base::intValue;
using Base::nameValue;

// A detail variant of the districts, in the order of the level's detail contexts.
struct DistrictVariant {
    const char* context;  // suffix of the context name
    const char* scene;    // suffix of the scene type
    const char* mesh;     // suffix of the mesh name
    Formats::AgmMeshDesc (*build)(const CityPlan&, int32_t);
    std::vector<SolidBox> (*solids)(const CityPlan&);  // what hides the sky from its vertices
};

// A row's index matters beyond this table: locationType and addSampleLevelRecords use index + 1 as
// the key of the scene value, and the first row's context name also names the district's slot. The
// empty mesh suffix belongs to the "_H" row, not to the first.
const std::array<DistrictVariant, 3> variants = {{
    {"", "_B", "_B", cityDistrictMeshBase, blockSolids},
    {"_L", "_L", "_L", cityDistrictMeshLow, buildingSolids},
    {"_H", "_H", "", cityDistrictMesh, buildingSolids},
}};

const char* const levelContext = "ctxGlob";
const char* const levelSlot = "global";
const char* const cityType = "level1\\city";
const char* const bubbleTypeName = "level1\\bubble";

// The folder of the district meshes' light instance, beside the meshes.
std::string instanceFolder() { return std::string("city\\") + cityLightInstance + "\\"; }

std::string contextName(const CityDistrict& district, const DistrictVariant& variant) {
    return "city_" + district.name + variant.context;
}

// The district and variant of a district context; false for any other context.
bool findContext(const std::string& context, int32_t& district, size_t& variant) {
    // Compares whole names built by contextName instead of cutting the text apart, so a district
    // name may itself contain an underscore. The two outputs are written only on a match.
    const CityPlan& plan = CityPlan::chosen();
    for (size_t d = 0; d < plan.districts.size(); ++d)
        for (size_t v = 0; v < variants.size(); ++v)
            if (contextName(plan.districts[d], variants[v]) == context) {
                district = int32_t(d);
                variant = v;
                return true;
            }
    return false;
}

Formats::EntityTypeDesc levelType() {
    Formats::EntityTypeDesc type;
    type.className = "Level";
    type.typeName = "Level";
    type.parameters = {"res", "cfg"};
    type.dependencies = {int32_t(EntityDependency::endBit), int32_t(EntityDependency::endBit)};
    type.values = {{-1, 0}, {0, 1}, {1, 2}};
    return type;
}

// The traffic bubble: its "res" is the city's road network.
Formats::EntityTypeDesc bubbleType() {
    Formats::EntityTypeDesc type;
    type.className = "AIBubble";
    type.typeName = bubbleTypeName;
    type.parameters = {"res"};
    type.dependencies = {int32_t(EntityDependency::endBit)};
    type.values = {{-1, 0}, {0, 1}};
    return type;
}

// One "scene" value per variant, under the keys 1, 2, 3: each context selects its own, so that
// a switch of the active context reads the scene anew.
Formats::EntityTypeDesc locationType() {
    Formats::EntityTypeDesc type;
    type.className = "Location";
    type.typeName = "Location";
    type.parameters = {"scene"};
    type.dependencies = {int32_t(EntityDependency::endBit)};
    type.values = {{-1, 0}};
    // Adds the pairs {0, 1}, {0, 2} and {0, 3}: one parameter, "scene", with a key for each
    // variant.
    for (size_t v = 0; v < variants.size(); ++v) type.values.push_back({0, int32_t(v) + 1});
    return type;
}

}  // namespace

// Goes district by district, with the variants of each in table order.
std::vector<std::string> sampleLevelContexts() {
    std::vector<std::string> names;
    for (const CityDistrict& district : CityPlan::chosen().districts)
        for (const DistrictVariant& variant : variants)
            names.push_back(contextName(district, variant));
    return names;
}

std::string locationSceneType(const std::string& context) {
    int32_t district = 0;
    size_t variant = 0;
    // Any context that is not a district's gives an empty string. For a district named "a",
    // "city_a" gives "level1\a_B" and "city_a_L" gives "level1\a_L".
    if (!findContext(context, district, variant)) return {};
    return "level1\\" + CityPlan::chosen().districts[size_t(district)].name +
           variants[variant].scene;
}

void addSampleLevel(Formats::EntityDataDesc& data) {
    data.types.push_back(levelType());
    data.types.push_back(bubbleType());
    data.types.push_back(locationType());
    data.types.push_back(sceneType(cityType));
    for (const CityDistrict& district : CityPlan::chosen().districts) {
        // All three contexts of a district share this slot, which bears the name of the first
        // variant's context.
        const std::string slot = contextName(district, variants[0]);
        data.slots.push_back(slot);
        for (const DistrictVariant& variant : variants) {
            const std::string context = contextName(district, variant);
            data.contexts.push_back({context, slot});
            data.types.push_back(sceneType(locationSceneType(context)));
        }
    }
    data.commandLists.push_back(
        {"startupLevel",
         {{"create",
           {nameValue("Level"), nameValue("glob\\Level"), intValue(1), nameValue(levelSlot),
            nameValue(levelContext)}},
          {"create",
           {nameValue(bubbleTypeName), nameValue("glob\\bubble"), intValue(1),
            nameValue(levelSlot), nameValue(levelContext)}}}});
    // Hooks the level into a "startup" list that is already in data, so that list has to be added
    // before this call; without it, "startupLevel" is defined but nothing here runs it.
    for (Formats::CommandListDesc& list : data.commandLists)
        if (list.name == "startup")
            list.commands.push_back({"execCmds", {nameValue("startupLevel")}});
}

void addSampleLevelRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    const CityPlan& plan = CityPlan::chosen();
    const int32_t nothing = stage.addValue([](aostream&) {});
    if (context == levelContext) {
        const int32_t res = stage.addValue([](aostream& out) { writeString(out, cityType); });
        // "res" under key 1 names the city's scene type, whose record is added below. "cfg" under
        // key 2 shares the empty value with key 0.
        stage.records.push_back({"Level", {}, {{0, nothing}, {1, res}, {2, nothing}}});
        const std::vector<uint8_t> network = CityNetwork(CityRoads(plan)).bytes;
        // The closure keeps its own copy of the network's bytes.
        const int32_t roads = stage.addValue(
            [network](aostream& out) {
                writeBytes(out, network.data(), int32_t(network.size()), "the road network");
            });
        stage.records.push_back({bubbleTypeName, {}, {{0, nothing}, {1, roads}}});
        addSceneRecord(stage, cityType, cityScene(plan));
        return;
    }
    int32_t district = 0;
    size_t variant = 0;
    if (!findContext(context, district, variant)) return;
    const std::string type = locationSceneType(context);
    const int32_t scene = stage.addValue([&](aostream& out) { writeString(out, type); });
    // The record is marked with the variant's index and fills only that variant's key: a "_H"
    // context has index 2 and gives its scene under key 3.
    stage.records.push_back(
        {"Location", {int32_t(variant)}, {{0, nothing}, {int32_t(variant) + 1, scene}}});
    const CityDistrict& area = plan.districts[size_t(district)];
    // The mesh and colour names are formed from the same suffix as in addLocationPack, and the
    // light instance is the same too. Changing them on one side alone leaves the scene naming
    // entries the pack does not hold.
    addSceneRecord(stage, type,
                   districtScene(plan, district, cityMeshName(area, variants[variant].mesh),
                                 cityColourName(area, variants[variant].mesh)),
                   cityLightInstance);
}

void addLocationPack(Formats::PackWriter& pack, const std::string& context, int32_t capsLevel) {
    const CityPlan& plan = CityPlan::chosen();
    int32_t district = 0;
    size_t variant = 0;
    // Contexts that are not a district's, the global one included, get nothing from here.
    if (!findContext(context, district, variant)) return;
    const DistrictVariant& chosen = variants[variant];
    const CityDistrict& area = plan.districts[size_t(district)];
    // This one mesh serves the techniques, the sky shares and the geometry entry, so the vertex
    // colours are worked out for the very vertices that are stored.
    const Formats::AgmMeshDesc mesh = chosen.build(plan, district);
    // Techniques, textures and vertex colours first: the mesh finds them in the cache.
    addCityTechniques(pack, mesh, capsLevel);
    addCityTextures(pack);
    // The solids come from the variant's own row: the first variant is shaded by whole blocks, the
    // other two by buildings. The colour name must be the one handed to addCityMesh below.
    addSkyLightColours(
        pack, instanceFolder(), cityColourName(area, chosen.mesh),
        [&] { return skyShares(mesh, chosen.solids(plan)); }, capsLevel);
    addCityMesh(pack, cityMeshName(area, chosen.mesh), mesh, cityLightInstance,
                cityColourName(area, chosen.mesh));
}

}  // namespace Builder
