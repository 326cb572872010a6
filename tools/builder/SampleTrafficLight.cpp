/*
 * Generates the traffic light for three outputs: the entity types, the global context's records
 * and the pack. The pack function builds the meshes and stores each under a geometry key, and the
 * scene's nodes refer to those same keys as plain strings. Both sides take lamp names from the
 * same small helpers and body names from shared constants, so a name changed by hand on one side
 * would no longer match. The mesh list carries no names, so its order ties each mesh to its key.
 */
#include "builder/SampleTrafficLight.h"

#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/SampleTechniques.h"
#include "builder/ShapeBuilder.h"
#include "builder/SignTechnique.h"
#include "core/base/StreamEncoders.h"
#include "core/entity/EntityType.h"
#include "core/res/Resource.h"
#include "render/ITransform.h"

#include <cmath>

namespace Builder {

namespace {

const char* const lightType = "physTrafficLight";
const char* const modelType = "world\\trafficLight";
const char* const bodyGeometry = "props\\trafficLight";
constexpr float mass = 150;

// The pole from the foot to the head's middle, the head at the top.
constexpr float foot = -1, poleHalf = 0.06f, poleTop = 1.2f;
constexpr float headLow = 1.0f, headHigh = 2.1f;
// The lamps: squares on the head's -z face, 2 cm off it, red at the top.
constexpr float lampHalf = 0.12f, lampSpacing = 0.3f, topLampHeight = 1.85f;
// A lit lamp's luminance in cd/m^2: bright over the sunlit street, yet short of turning its
// colour white.
constexpr float lampLuminance = 900;

// The colour word goes into node, geometry and image names alike, so changing it renames all
// three.
struct Lamp {
    const char* colour;
    uint32_t lit;   // 0xRRGGBB of the lit lamp's image
    uint32_t dark;  // of the dark lamp's
};

// The index sets the height, red at 1.85, yellow at 1.55 and green at 1.25, and index 0 is the
// lamp that starts lit. With a half size of 0.12 the squares span 1.13 to 1.97, inside the head's
// 1.0 to 2.1.
constexpr Lamp lamps[3] = {
    {"red", 0xff2a1a, 0x3a1410}, {"yellow", 0xffb818, 0x3a3010}, {"green", 0x30ff70, 0x103a1c}};

std::string lampNode(const Lamp& lamp, bool lit) {
    return std::string("light_") + lamp.colour + (lit ? "_on" : "_off");
}

std::string lampGeometry(const Lamp& lamp, bool lit) {
    return std::string("props\\") + lampNode(lamp, lit);
}

// The name without a folder, as the material holds it; the pack function puts "im\" in front when
// it stores the image.
std::string lampImage(const Lamp& lamp, bool lit) {
    return std::string("trafficLamp_") + lamp.colour + (lit ? "_on" : "_off");
}

Formats::AgmMeshDesc lampMesh(size_t index, bool lit) {
    const Lamp& lamp = lamps[index];
    const float y = topLampHeight - lampSpacing * float(index);
    // 2 cm in front of the head's face at -0.14, so z is -0.16 and the two surfaces don't
    // coincide.
    const float z = -trafficLightHalfDepth - 0.02f;
    ShapeBuilder square;
    // The corners may go round either way, as addQuad swaps two of them when the winding disagrees
    // with the normal; here it does swap them.
    square.addQuad({Vector3{-lampHalf, y - lampHalf, z}, {lampHalf, y - lampHalf, z},
                    {lampHalf, y + lampHalf, z}, {-lampHalf, y + lampHalf, z}},
                   {0, 0, -1});
    const std::string image = lampImage(lamp, lit);
    Formats::AgmMeshDesc mesh = square.mesh(image.c_str(), {1, 1, 1});
    if (lit) {
        // The mesh has exactly one material, made by oneMaterialMesh, so the front one is the
        // lamp's. A dark lamp keeps the default technique.
        Formats::AgmMaterialDesc& material = mesh.materials.front();
        material.technique = signTechniqueName;
        // A Lambertian emitter of that luminance gives off pi times as much.
        material.values.emission = lampLuminance * float(M_PI);
    }
    return mesh;
}

Formats::SceneNodeDesc meshNode(const std::string& name, const std::string& geometry,
                                bool drawn) {
    Formats::SceneNodeDesc node;
    node.type = "Mesh";
    node.name = name;
    // An undrawn node still goes into the scene with its mesh, only without the flag.
    node.flags = drawn ? uint32_t(Node::FlagDrawn) : 0u;
    node.payload = Formats::SceneMeshDesc{geometry, ""};
    return node;
}

}  // namespace

// The order is a contract with addSampleTrafficLightPack, which takes entry 0 as the body and
// counts through the rest.
std::vector<Formats::AgmMeshDesc> trafficLightMeshes() {
    ShapeBuilder body;
    body.addBox({-poleHalf, foot, -poleHalf}, {poleHalf, poleTop, poleHalf});
    body.addBox({-trafficLightHalfWidth, headLow, -trafficLightHalfDepth},
                {trafficLightHalfWidth, headHigh, trafficLightHalfDepth});
    std::vector<Formats::AgmMeshDesc> meshes = {body.mesh("trafficLight", {0.35f, 0.37f, 0.35f})};
    for (size_t index = 0; index < 3; ++index)
        for (bool lit : {true, false}) meshes.push_back(lampMesh(index, lit));
    return meshes;
}

Formats::SceneNodeDesc trafficLightScene() {
    Formats::SceneNodeDesc root;
    root.name = "trafficLight";
    root.flags = Node::FlagDrawn;
    root.children.push_back(meshNode("mesh", bodyGeometry, true));
    for (size_t index = 0; index < 3; ++index)
        for (bool lit : {true, false}) {
            const bool red = index == 0;
            // Of each pair exactly one node is drawn: for red, lit == red holds for the lit node;
            // for yellow and green it holds for the dark one.
            root.children.push_back(meshNode(lampNode(lamps[index], lit),
                                             lampGeometry(lamps[index], lit), lit == red));
        }
    root.children.push_back(lightingInfo());
    return root;
}

void addSampleTrafficLight(Formats::EntityDataDesc& data) {
    const int32_t noDependency = int32_t(EntityDependency::endBit);
    data.types.push_back({"PhysObj", lightType, {"res"}, {noDependency}, {{-1, 0}, {0, 1}}, {}});
    data.types.push_back(sceneType(modelType));
}

void addSampleTrafficLightRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    // Other contexts get neither the values nor the scene record.
    if (context != "ctxGlob") return;
    const int32_t nothing = stage.addValue([](aostream&) {});
    // The string must come before the float, since the stream carries no field names.
    const int32_t res = stage.addValue([](aostream& out) {
        writeString(out, modelType);
        writeFloat(out, mass);
    });
    stage.records.push_back({lightType, {}, {{0, nothing}, {1, res}}});
    addSceneRecord(stage, modelType, trafficLightScene());
}

void addSampleTrafficLightPack(Formats::PackWriter& pack, int32_t capsLevel) {
    const std::vector<Formats::AgmMeshDesc> meshes = trafficLightMeshes();
    // The techniques are gathered from the meshes themselves, so a material changed in lampMesh
    // brings its technique along. Lit lamps lead to the sign technique, the rest to mesh
    // techniques.
    for (const auto& [name, defines] : meshTechniqueVariants(meshes, capsLevel)) {
        if (name == signTechniqueName)
            addSignTechnique(pack, defines, capsLevel);
        else
            addMeshTechnique(pack, name, defines, capsLevel);
    }
    // Painted steel, and each lamp's glass in one colour.
    addPlainImage(pack, "im\\trafficLight", 64,
                  [](int32_t x, int32_t) { return x % 16 == 0 ? 0x2c2e2c : 0x3a3d3a; });
    for (const Lamp& lamp : lamps)
        for (bool lit : {true, false}) {
            const uint32_t colour = lit ? lamp.lit : lamp.dark;
            addPlainImage(pack, ("im\\" + lampImage(lamp, lit)).c_str(), 16,
                          [colour](int32_t, int32_t) { return colour; });
        }
    const auto addMesh = [&pack](const std::string& geometry, const Formats::AgmMeshDesc& mesh) {
        pack.addEntry({Base::intValue(resGeometry), Base::stringValue(geometry),
                       Base::stringValue(""), Base::stringValue("im\\"), Base::stringValue("")},
                      {Formats::agmBytes(mesh)});
    };
    addMesh(bodyGeometry, meshes[0]);
    // Entry 0 was the body; these loops must nest as in trafficLightMeshes, or a lamp's key would
    // get another lamp's mesh.
    size_t next = 1;
    for (const Lamp& lamp : lamps)
        for (bool lit : {true, false}) addMesh(lampGeometry(lamp, lit), meshes[next++]);
}

}  // namespace Builder
