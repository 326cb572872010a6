#include "builder/SampleBox.h"

#include "builder/CityPlan.h"
#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/SampleTechniques.h"
#include "builder/ShapeBuilder.h"
#include "builder/SignTechnique.h"
#include "core/base/StreamEncoders.h"
#include "core/res/Resource.h"
#include "render/ITransform.h"

#include <cmath>

namespace Builder {

namespace {

const char* const boxType = "world\\SignBox";
const char* const geometryName = "props\\signBox";

// Half sizes across the street and along it, and the height.
constexpr float halfWidth = 0.75f, halfDepth = 0.5f, height = 2.2f;
// The box's low and high corners, standing on its origin.
const Vector3 boxLow{-halfWidth, 0, -halfDepth}, boxHigh{halfWidth, height, halfDepth};
// How far ahead of the car's start and to its right the box stands: on the middle of the
// pavement, clear of the lanes. The start is on its lane's middle, a quarter street right of the
// centre line.
constexpr float ahead = 14,
                aside = CityPlan::streetWidth / 2 + CityPlan::pavementWidth / 2 -
                        CityPlan::streetWidth / 4;

}  // namespace

Formats::AgmMeshDesc signBoxMesh() {
    ShapeBuilder body;
    body.addBox(boxLow, boxHigh);
    Formats::AgmMeshDesc mesh = body.mesh("signBox", {0.8f, 0.8f, 0.8f});
    // The sign stands 2 cm off the back face, near the top.
    ShapeBuilder sign;
    const float z = -halfDepth - 0.02f;
    sign.addQuad({Vector3{-0.65f, 1.5f, z}, {0.65f, 1.5f, z}, {0.65f, 2.05f, z}, {-0.65f, 2.05f, z}},
                 {0, 0, -1});
    Formats::AgmMeshDesc signMesh = sign.mesh("sign", {1, 1, 1});
    Formats::AgmMaterialDesc material = signMesh.materials.front();
    material.technique = signTechniqueName;
    material.values.slots[GeoMaterial::base].reference = int32_t(mesh.textures.size());
    // A Lambertian emitter of that luminance gives off pi times as much.
    material.values.emission = signLuminance * float(M_PI);
    Formats::AgmPartDesc part = signMesh.parts.front();
    part.values.material = int32_t(mesh.materials.size());
    part.values.stream = int32_t(mesh.streams.size());
    mesh.textures.push_back(signMesh.textures.front());
    mesh.materials.push_back(material);
    mesh.streams.push_back(signMesh.streams.front());
    mesh.parts.push_back(part);
    return mesh;
}

StandingPropBox signBoxStanding(const CityPlan& plan) {
    const Transform start = startPlace(plan);
    Transform placement;
    placement.translation =
        start.translation + start.matrix.row(2) * ahead + start.matrix.row(0) * aside;
    placement.translation.y = CityPlan::kerbHeight;
    placement.matrix = start.matrix;
    placement.flags = Transform::Rotated | Transform::Translated;
    return {placement, boxLow, boxHigh};
}

Formats::SceneNodeDesc signBoxScene() {
    const Transform placement = signBoxStanding(CityPlan::chosen()).placement;
    Formats::SceneNodeDesc root;
    root.type = "Transform";
    root.name = "signBox";
    root.flags = Node::FlagDrawn;
    root.transform.translation = placement.translation;
    root.transform.flags = Transform::Translated;
    // The mesh turned like the car at its start, so that the sign faces it.
    Formats::SceneNodeDesc mesh;
    mesh.type = "Mesh";
    mesh.name = "mesh";
    mesh.flags = Node::FlagDrawn;
    mesh.transform.matrix = placement.matrix;
    mesh.transform.flags = Transform::Rotated;
    mesh.payload = Formats::SceneMeshDesc{geometryName, ""};
    root.children.push_back(mesh);
    root.children.push_back(lightingInfo());
    return root;
}

void addSampleBox(Formats::EntityDataDesc& data) {
    data.types.push_back(sceneType(boxType));
    for (Formats::CommandListDesc& list : data.commandLists)
        if (list.name == "startup")
            list.commands.push_back(
                {"create",
                 {Base::nameValue(boxType), Base::nameValue("glob\\signBox"), Base::intValue(1),
                  Base::nameValue("global"), Base::nameValue("ctxGlob")}});
}

void addSampleBoxRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context == "ctxGlob") addSceneRecord(stage, boxType, signBoxScene());
}

void addSampleBoxPack(Formats::PackWriter& pack, int32_t capsLevel) {
    const Formats::AgmMeshDesc mesh = signBoxMesh();
    for (const auto& [name, defines] : meshTechniqueVariants({mesh}, capsLevel)) {
        if (name == signTechniqueName)
            addSignTechnique(pack, defines, capsLevel);
        else
            addMeshTechnique(pack, name, defines, capsLevel);
    }
    // The box loads before the city, whose pack brings these too.
    addCullTechniques(pack);
    // Painted steel in panels a quarter of a metre wide.
    addPlainImage(pack, "im\\signBox", 64, [](int32_t x, int32_t) {
        return x % 16 == 0 ? 0x2a4a3a : 0x3c6b55;
    });
    // A light box: warm white with darker lines of lettering across it.
    addPlainImage(pack, "im\\sign", 64, [](int32_t x, int32_t y) {
        const bool letter = (y / 8) % 2 == 1 && (x / 4) % 3 != 2;
        return letter ? 0xc08020 : 0xfff2c0;
    });
    pack.addEntry({Base::intValue(resGeometry), Base::stringValue(geometryName),
                   Base::stringValue(""), Base::stringValue("im\\"), Base::stringValue("")},
                  {Formats::agmBytes(mesh)});
}

}  // namespace Builder
