#include "builder/SampleAmbientCars.h"

#include "builder/SampleCarBody.h"
#include "builder/SampleCarParts.h"
#include "builder/SampleCars.h"
#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/ShapeBuilder.h"
#include "core/res/Resource.h"
#include "render/ITransform.h"

#include <algorithm>
#include <array>

namespace Builder {

namespace {

struct AmbientKind {
    const char* name;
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

const char* const signImage = "carTaxiSign";
const char* const beaconImage = "ambientBeacon";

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
    const Vector3 lift{0, car.comHeight, 0};
    Formats::SceneNodeDesc root = rootNode(sceneOf(kind));
    root.children.push_back(meshNode("Chassis", meshOf(kind, "body"), car.bodyCentre + lift));
    for (const Vector3& wheel : car.wheels)
        root.children.push_back(meshNode("Wheel", meshOf(kind, "wheel"), wheel + lift));
    root.children.push_back(lightingInfo());
    return root;
}

Formats::SceneNodeDesc lowScene(const AmbientKind& kind) {
    Formats::SceneNodeDesc root = rootNode(sceneOf(kind) + "_L");
    root.children.push_back(meshNode("Chassis", meshOf(kind, "box"), {}));
    root.children.push_back(lightingInfo());
    return root;
}

// The catalogue body in the kind's paint: the sign becomes the police beacon, or goes.
Formats::AgmMeshDesc bodyMesh(const AmbientKind& kind, bool special) {
    Formats::AgmMeshDesc mesh = carBodyWithZones(shapeOf(kind), paintOf(kind));
    int32_t sign = -1;
    for (size_t i = 0; i < mesh.materials.size(); ++i)
        if (mesh.materials[i].name == "taxiSign") sign = int32_t(i);
    if (special) {
        for (Formats::AgmTextureDesc& texture : mesh.textures)
            if (texture.name == signImage) texture.name = beaconImage;
    } else {
        std::erase_if(mesh.parts, [&](const Formats::AgmPartDesc& part) {
            return part.values.material == sign;
        });
    }
    return mesh;
}

// The body's box, seen from afar, standing on the ground.
Formats::AgmMeshDesc boxMesh(const AmbientKind& kind) {
    const SampleCar& car = shapeOf(kind);
    const Vector3 half = car.bodySize * 0.5f;
    const float bottom = car.bodyCentre.y + car.comHeight - half.y;
    ShapeBuilder box;
    box.addBox({-half.x, bottom, -half.z}, {half.x, bottom + car.bodySize.y, half.z});
    return box.mesh(paintOf(kind).c_str(), {1, 1, 1});
}

}  // namespace

std::vector<std::string> ambientCarScenes() {
    std::vector<std::string> scenes;
    for (const AmbientKind& kind : kinds) scenes.push_back(sceneOf(kind));
    return scenes;
}

void addSampleAmbientCars(Formats::EntityDataDesc& data) {
    for (const AmbientKind& kind : kinds) {
        data.types.push_back(sceneType(sceneOf(kind)));
        data.types.push_back(sceneType(sceneOf(kind) + "_L"));
    }
}

void addSampleAmbientCarRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context != "ctxGlob") return;
    for (const AmbientKind& kind : kinds) {
        addSceneRecord(stage, sceneOf(kind), highScene(kind));
        addSceneRecord(stage, sceneOf(kind) + "_L", lowScene(kind));
    }
}

void addSampleAmbientCarPack(Formats::PackWriter& pack, int32_t capsLevel) {
    std::vector<std::pair<std::string, Formats::AgmMeshDesc>> meshes;
    for (const AmbientKind& kind : kinds) {
        meshes.push_back({meshOf(kind, "body"), bodyMesh(kind, &kind == &kinds.front())});
        meshes.push_back({meshOf(kind, "wheel"), carWheelMesh(shapeOf(kind))});
        meshes.push_back({meshOf(kind, "box"), boxMesh(kind)});
    }
    std::vector<Formats::AgmMeshDesc> descs;
    for (auto& [name, mesh] : meshes) {
        mesh.queryTree = false;
        descs.push_back(mesh);
    }
    addMeshTechniques(pack, descs, capsLevel);
    for (const AmbientKind& kind : kinds) {
        const uint32_t paint = kind.paint;
        addPlainImage(pack, ("im\\" + paintOf(kind)).c_str(), 16,
                      [paint](int32_t, int32_t) { return paint; });
    }
    addPlainImage(pack, (std::string("im\\") + beaconImage).c_str(), 16,
                  [](int32_t, int32_t y) { return y < 8 ? 0x2050ff : 0xf2f2f2; });
    for (const auto& [name, mesh] : meshes)
        pack.addEntry({Base::intValue(resGeometry), Base::stringValue(name), Base::stringValue(""),
                       Base::stringValue("im\\"), Base::stringValue("")},
                      {Formats::agmBytes(mesh)});
}

}  // namespace Builder
