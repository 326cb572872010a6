#include "builder/SampleFigure.h"

#include "builder/SampleAnimations.h"
#include "builder/SampleCity.h"
#include "builder/SampleImages.h"
#include "builder/SampleScenes.h"
#include "builder/ShapeBuilder.h"
#include "core/res/Resource.h"
#include "render/ITransform.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace Builder {

namespace {

const char* const figureType = "pedestrianFigure";
const char* const animationName = "pedestrian";
const char* const texture = "figure";

struct Limb {
    const char* geometry;
    Vector3 low, high;  // in the object's frame
};

// Each object's limb, from the object towards its child.
const std::map<std::string, Limb>& limbs() {
    static const Limb arm{"props\\figureArmL", {0, -0.05f, -0.05f}, {0.3f, 0.05f, 0.05f}};
    static const Limb armRight{"props\\figureArmR", {-0.3f, -0.05f, -0.05f}, {0, 0.05f, 0.05f}};
    static const Limb leg{"props\\figureLeg", {-0.06f, -0.45f, -0.06f}, {0.06f, 0, 0.06f}};
    static const std::map<std::string, Limb> all = {
        {"root", {"props\\figurePelvis", {-0.15f, -0.1f, -0.1f}, {0.15f, 0.1f, 0.1f}}},
        {"spine", {"props\\figureTorso", {-0.18f, 0, -0.1f}, {0.18f, 0.3f, 0.1f}}},
        {"neck", {"props\\figureNeck", {-0.04f, 0, -0.04f}, {0.04f, 0.15f, 0.04f}}},
        {"head", {"props\\figureHead", {-0.1f, 0, -0.1f}, {0.1f, 0.22f, 0.1f}}},
        {"armL", arm},
        {"forearmL", arm},
        {"armR", armRight},
        {"forearmR", armRight},
        {"legL", leg},
        {"shinL", leg},
        {"legR", leg},
        {"shinR", leg},
    };
    return all;
}

// One mesh per distinct limb, in the order of their names.
std::map<std::string, Formats::AgmMeshDesc> limbMeshes() {
    std::map<std::string, Formats::AgmMeshDesc> meshes;
    for (const auto& [object, limb] : limbs()) {
        if (meshes.count(limb.geometry)) continue;
        ShapeBuilder shape;
        shape.addBox(limb.low, limb.high);
        meshes[limb.geometry] = shape.mesh(texture, {0.9f, 0.9f, 0.9f});
    }
    return meshes;
}

}  // namespace

Formats::SceneNodeDesc pedestrianFigureScene() {
    const std::vector<IJoint> objects = pedestrianObjects();
    std::vector<Formats::SceneNodeDesc> nodes(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        Formats::SceneNodeDesc& node = nodes[i];
        node.name = objects[i].name;
        node.flags = Node::FlagDrawn;
        node.transform = objects[i].reference;
        node.animObject = objects[i].name;
        Formats::SceneNodeDesc mesh;
        mesh.type = "Mesh";
        mesh.name = "limb";
        mesh.flags = Node::FlagDrawn;
        mesh.payload = Formats::SceneMeshDesc{limbs().at(objects[i].name).geometry, ""};
        node.children.push_back(mesh);
    }
    // Children before parents: each child's subtree is complete when it is moved under its
    // parent, whose index is below its own.
    for (size_t i = objects.size(); i-- > 1;)
        nodes[size_t(objects[i].parent)].children.push_back(std::move(nodes[i]));
    Formats::SceneNodeDesc root;
    root.name = figureType;
    root.flags = Node::FlagDrawn;
    // One copy of the animation for the whole figure: the objects find it through their
    // parents, so the pose the figure plays is the one every limb takes.
    root.animName = animationName;
    root.children.push_back(std::move(nodes[0]));
    return root;
}

float figureHeadTop() {
    const std::vector<IJoint> objects = pedestrianObjects();
    const auto head = std::find_if(objects.begin(), objects.end(),
                                   [](const IJoint& object) { return object.name == "head"; });
    float top = limbs().at("head").high.y;
    // The reference undoes each object's offset from its parent.
    for (const IJoint* object = &*head; object->parent >= 0;
         object = &objects[size_t(object->parent)])
        top -= object->reference.translation.y;
    return top;
}

void addSampleFigure(Formats::EntityDataDesc& data) {
    data.types.push_back(sceneType(figureType));
}

void addSampleFigureRecords(Formats::StageFilesDesc& stage, const std::string& context) {
    if (context == "ctxGlob") addSceneRecord(stage, figureType, pedestrianFigureScene());
}

void addSampleFigurePack(Formats::PackWriter& pack, int32_t capsLevel) {
    const std::map<std::string, Formats::AgmMeshDesc> meshes = limbMeshes();
    std::vector<Formats::AgmMeshDesc> all;
    for (const auto& [name, mesh] : meshes) all.push_back(mesh);
    addMeshTechniques(pack, all, capsLevel);
    // Cloth of a dull blue, with a seam every quarter metre.
    addPlainImage(pack, "im\\figure", 64,
                  [](int32_t x, int32_t) { return x % 16 < 2 ? 0x203050 : 0x405a8a; });
    for (const auto& [name, mesh] : meshes)
        pack.addEntry({Base::intValue(resGeometry), Base::stringValue(name), Base::stringValue(""),
                       Base::stringValue("im\\"), Base::stringValue("")},
                      {Formats::agmBytes(mesh)});
}

}  // namespace Builder
