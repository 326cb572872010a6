/*
 * Builds the traffic's cars from the catalogue cars: a table of kinds gives each a name, the shape
 * it borrows and a paint. Every name of a scene, mesh or paint image is derived from the kind's
 * name by small helpers, so the type, the scene record and the pack entry of a car agree without a
 * shared list. Each kind yields a near scene with separate body and wheels and a far scene with
 * one merged mesh. The first kind alone gets the beacon and the livery. Types, records and pack
 * contents are added by separate functions, which share only the table and the helpers.
 */
#include "builder/SampleAmbientCars.h"

#include "builder/CarBodyProfile.h"
#include "builder/SampleCarBody.h"
#include "builder/SampleCarParts.h"
#include "builder/SampleCars.h"
#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/ShapeBuilder.h"
#include "core/base/Errors.h"
#include "core/res/Resource.h"
#include "render/ITransform.h"

#include <algorithm>
#include <array>

namespace Builder {

namespace {

struct AmbientKind {
    // Goes into the scene, mesh and paint names, so it must be unique in the table; "hatch" gives
    // "hatchScn", "ambient\hatch\body" and "ambient_hatch".
    const char* name;
    // Must equal the name of a car in sampleCars(), as shapeOf() dereferences what its search
    // finds.
    const char* shape;  // the catalogue car it is built like
    uint32_t paint;     // 0xRRGGBB
};

// The special car first: the traffic tells it by its scene's name.
const std::array<AmbientKind, 8> kinds = {{
    {"police", "sedan", 0xf2f2f2},
    {"hatch", "hatch", 0x8c2a2a},
    {"limo", "limo", 0x1e2226},
    {"sedan", "sedan", 0x35557f},
    {"compact", "compact", 0x4b7348},
    {"offroad", "offroad", 0x6b6a58},
    {"roadster", "roadster", 0xa8322a},
    {"micro", "micro", 0x9fa3aa},
}};

// The texture name that carBodyWithZones() gives the sign's material; bodyMesh() finds the texture
// by it, so the two must change together.
const char* const signImage = "carTaxiSign";
const char* const beaconImage = "ambientBeacon";
const char* const liveryImage = "ambientLivery";
constexpr uint32_t liveryBlue = 0x2050ff;

bool isSpecial(const AmbientKind& kind) {
    // Compares addresses, not names: it holds only for a reference into the table. A loop that
    // copied its kinds would build the first car as a plain one.
    return &kind == &kinds.front();
}

const SampleCar& shapeOf(const AmbientKind& kind) {
    const std::vector<SampleCar>& cars = sampleCars();
    return *std::find_if(cars.begin(), cars.end(),
                         [&](const SampleCar& car) { return car.name == kind.shape; });
}

std::string sceneOf(const AmbientKind& kind) {
    return std::string(kind.name) + "Scn";
}
std::string meshOf(const AmbientKind& kind, const char* part) {
    return std::string("ambient\\") + kind.name + "\\" + part;
}
std::string paintOf(const AmbientKind& kind) {
    return std::string("ambient_") + kind.name;
}

Formats::SceneNodeDesc meshNode(const std::string& name, const std::string& geometry,
                                const Vector3& position) {
    Formats::SceneNodeDesc node;
    node.type = "Mesh";
    node.name = name;
    node.flags = Node::FlagDrawn;
    node.transform.translation = position;
    node.transform.flags = Transform::Translated;
    node.payload = Formats::SceneMeshDesc{geometry, ""};
    return node;
}

Formats::SceneNodeDesc rootNode(const std::string& name) {
    Formats::SceneNodeDesc root;
    root.type = "Transform";
    root.name = name;
    root.flags = Node::FlagDrawn;
    return root;
}

// Standing on the ground at the origin, like the catalogue cars' scenes.
Formats::SceneNodeDesc highScene(const AmbientKind& kind) {
    const SampleCar& car = shapeOf(kind);
    // The catalogue's body and wheel positions are measured from the height comHeight above the
    // ground, so adding it to each puts the origin on the ground.
    const Vector3 lift{0, car.comHeight, 0};
    Formats::SceneNodeDesc root = rootNode(sceneOf(kind));
    root.children.push_back(meshNode("Chassis", meshOf(kind, "body"), car.bodyCentre + lift));
    for (const Vector3& wheel : car.wheels)
        root.children.push_back(meshNode("Wheel", meshOf(kind, "wheel"), wheel + lift));
    if (isSpecial(kind))
        root.children.push_back(meshNode("Livery", meshOf(kind, "livery"), car.bodyCentre + lift));
    root.children.push_back(lightingInfo());
    return root;
}

// Beyond the detail distance the car is its coarse body and wheels in one mesh; the special
// car keeps its bands and gets a light bar, so that it is known from afar.
Formats::SceneNodeDesc lowScene(const AmbientKind& kind) {
    const SampleCar& car = shapeOf(kind);
    // The far mesh already holds its wheels at hub - bodyCentre, so placing it at bodyCentre plus
    // the lift brings them to hub plus the lift, just where the near scene has them.
    const Vector3 body = car.bodyCentre + Vector3{0, car.comHeight, 0};
    Formats::SceneNodeDesc root = rootNode(sceneOf(kind) + "_L");
    root.children.push_back(meshNode("Chassis", meshOf(kind, "far"), body));
    if (isSpecial(kind))
        root.children.push_back(meshNode("Livery", meshOf(kind, "farLivery"), body));
    root.children.push_back(lightingInfo());
    return root;
}

// The special car's blue bands in the body's frame, along the doors between the wheel arches;
// seen from afar, where the beacon is not drawn, with a light bar on the roof at its place.
Formats::AgmMeshDesc liveryMesh(const AmbientKind& kind, bool far) {
    const BodyProfile body(shapeOf(kind));
    // A band 0.14 m high, from 0.25 m to 0.11 m under the belt line.
    const float bottom = body.belt - 0.25f, top = body.belt - 0.11f;
    // The front is towards +z: the band runs from the front edge of the rear arch to the rear edge
    // of the front one. With arches at z = -1.4 and 1.4 and a radius of 0.35, that is from -1.05
    // to 1.05.
    const float rearEnd = body.arches[1].z + body.arches[1].radius;
    const float frontEnd = body.arches[0].z - body.arches[0].radius;
    // The bands stand 1 cm out from the body's half width, so that their outer faces do not
    // coincide with the doors.
    const float proud = 0.01f;
    ShapeBuilder shape;
    shape.addBox({body.half.x, bottom, rearEnd}, {body.half.x + proud, top, frontEnd});
    shape.addBox({-body.half.x - proud, bottom, rearEnd}, {-body.half.x, top, frontEnd});
    if (far) {
        const float halfWidth = 0.55f * body.half.x, halfLength = 0.12f;
        shape.addBox({-halfWidth, body.roof, body.signZ - halfLength},
                     {halfWidth, body.half.y, body.signZ + halfLength});
    }
    return shape.mesh(liveryImage, {1, 1, 1});
}

// The catalogue body in the kind's paint: the sign becomes the police beacon, or goes.
Formats::AgmMeshDesc bodyMesh(const AmbientKind& kind, bool special) {
    Formats::AgmMeshDesc mesh = carBodyWithZones(shapeOf(kind), paintOf(kind));
    // Stays -1 when no material has the name, which matches no part with a valid material index.
    int32_t sign = -1;
    for (size_t i = 0; i < mesh.materials.size(); ++i)
        if (mesh.materials[i].name == "taxiSign") sign = int32_t(i);
    if (special) {
        // Only the texture's name changes; the sign's shape and texture coordinates stay, so the
        // beacon's image must be laid out like the sign's.
        for (Formats::AgmTextureDesc& texture : mesh.textures)
            if (texture.name == signImage) texture.name = beaconImage;
    } else {
        // Only the parts go. The sign's material and texture stay in their lists, so the indexes
        // held by the remaining parts are still right.
        std::erase_if(mesh.parts, [&](const Formats::AgmPartDesc& part) {
            return part.values.material == sign;
        });
    }
    return mesh;
}

}  // namespace

std::vector<std::string> ambientCarScenes() {
    std::vector<std::string> scenes;
    for (const AmbientKind& kind : kinds) scenes.push_back(sceneOf(kind));
    return scenes;
}

Formats::SceneNodeDesc ambientCarScene(const std::string& scene) {
    for (const AmbientKind& kind : kinds) {
        if (scene == sceneOf(kind)) return highScene(kind);
        if (scene == sceneOf(kind) + "_L") return lowScene(kind);
    }
    // Reached for any name that is neither a kind's scene nor that name with "_L".
    throw Base::Errors::Simple("No ambient car has the scene \"" + scene + "\"");
}

std::vector<std::pair<std::string, Formats::AgmMeshDesc>> ambientCarMeshes() {
    std::vector<std::pair<std::string, Formats::AgmMeshDesc>> meshes;
    // Five meshes for the first kind and three for each of the other seven, 26 in all.
    for (const AmbientKind& kind : kinds) {
        meshes.push_back({meshOf(kind, "body"), bodyMesh(kind, isSpecial(kind))});
        meshes.push_back({meshOf(kind, "wheel"), carWheelMesh(shapeOf(kind))});
        meshes.push_back({meshOf(kind, "far"), farCarMesh(shapeOf(kind), paintOf(kind))});
        if (isSpecial(kind)) {
            meshes.push_back({meshOf(kind, "livery"), liveryMesh(kind, false)});
            meshes.push_back({meshOf(kind, "farLivery"), liveryMesh(kind, true)});
        }
    }
    for (auto& [name, mesh] : meshes) mesh.queryTree = false;
    return meshes;
}

void addSampleAmbientCars(Formats::EntityDataDesc& data) {
    for (const AmbientKind& kind : kinds) {
        data.types.push_back(sceneType(sceneOf(kind)));
        data.types.push_back(sceneType(sceneOf(kind) + "_L"));
    }
}

void addSampleAmbientCarRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    // The scenes live in the global context alone; for another context the stage is left as it
    // was.
    if (context != "ctxGlob") return;
    for (const std::string& scene : ambientCarScenes()) {
        addSceneRecord(stage, scene, ambientCarScene(scene));
        addSceneRecord(stage, scene + "_L", ambientCarScene(scene + "_L"));
    }
}

void addSampleAmbientCarPack(Formats::PackWriter& pack, int32_t capsLevel) {
    const std::vector<std::pair<std::string, Formats::AgmMeshDesc>> meshes = ambientCarMeshes();
    std::vector<Formats::AgmMeshDesc> descs;
    for (const auto& [name, mesh] : meshes) descs.push_back(mesh);
    addMeshTechniques(pack, descs, capsLevel);
    for (const AmbientKind& kind : kinds) {
        const uint32_t paint = kind.paint;
        // The meshes hold bare texture names and their pack entries below carry the prefix "im\",
        // so each image is stored under the prefix and that same bare name. The glass, trim and
        // lamp images that the bodies also use are not written here but by addCarBodyImages().
        addPlainImage(pack, ("im\\" + paintOf(kind)).c_str(), 16,
                      [paint](int32_t, int32_t) { return paint; });
    }
    // The sign's faces show the top rows across, blue and red; its ends and top a lit row.
    addPlainImage(pack, (std::string("im\\") + beaconImage).c_str(), 16,
                  [](int32_t x, int32_t y) -> uint32_t {
                      // The split at half the height matches the taxi sign's image, which changes
                      // at row 16 of 32 as this one does at row 8 of 16, so the sign's faces and
                      // ends fall on the right halves.
                      if (y >= 8) return 0xa8c4ff;
                      return x < 8 ? liveryBlue : 0xe02828;
                  });
    // One colour throughout, so the bands and the light bar look the same whatever their texture
    // coordinates.
    addPlainImage(pack, (std::string("im\\") + liveryImage).c_str(), 16,
                  [](int32_t, int32_t) { return liveryBlue; });
    for (const auto& [name, mesh] : meshes)
        pack.addEntry({Base::intValue(resGeometry), Base::stringValue(name), Base::stringValue(""),
                       Base::stringValue("im\\"), Base::stringValue("")},
                      {Formats::agmBytes(mesh)});
}

}  // namespace Builder
