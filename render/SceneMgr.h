#pragma once

#include "core/base/RCObject.h"
#include "core/base/Vector3.h"
#include "core/entity/HEntity.h"

#include <cstdint>
#include <vector>

namespace Node {
class ITransform;
class IVisEntity;
}  // namespace Node

// How a registered scene is drawn.
namespace SceneFlags {
constexpr uint32_t dynamic = 0x1;
constexpr uint32_t lit = 0x4;
constexpr uint32_t overlay = 0x200;
}  // namespace SceneFlags

struct SceneDesc : Base::RCObject {
    uint32_t flags = 0;
    int32_t opaqueLayer = 0;
    int32_t transparentLayer = 0;
    int32_t maxLights = 0;
};

// One visible node in a draw list. kind: bit 0 the scene is dynamic, bit 1 the node is
// transparent.
struct DrawElement {
    int32_t kind = 0;
    Base::RCRef<Node::IVisEntity> entity;
    Base::RCRef<SceneDesc> desc;
    Vector3 position;  // centre of the node's world bounds
    float scale = 0;   // their radius
};

struct DrawList {
    int32_t layer = 0;
    std::vector<DrawElement> elements;  // by kind
};

// What a visible node's draw gets from the scene manager.
struct RenderContext {
    int32_t lightCount = 0;
    const DrawElement* element = nullptr;
    Vector3 cameraPosition;
};

// The registered scenes' visible nodes in layered draw lists, drawn once per frame.
class SceneMgr {
public:
    // Null before initialize and after terminate.
    static SceneMgr* instance();
    static void initialize();
    static void terminate();

    // A root already registered is ignored.
    void addScene(Node::ITransform& root, uint32_t flags, int32_t opaqueLayer,
                  int32_t transparentLayer, int32_t maxLights);
    void removeScene(Node::ITransform& root);

    // One frame: clear, the main lists in layer order, then the overlay lists.
    void render();

    const std::vector<DrawList>& mainLists() const { return mainLists_; }
    const std::vector<DrawList>& overlayLists() const { return overlayLists_; }

private:
    struct Scene {
        Base::RCRef<HEntity> root;
        Base::RCRef<SceneDesc> desc;
    };

    void addNodeTree(Node::ITransform& node, const Base::RCRef<SceneDesc>& desc);
    void removeNodeTree(Node::ITransform& node);
    void updateList(DrawList& list);
    void drawList(DrawList& list);
    void draw(const DrawElement& element);

    std::vector<Scene> scenes_;
    std::vector<DrawList> mainLists_;
    std::vector<DrawList> overlayLists_;
    Vector3 cameraPosition_;
    std::vector<const DrawElement*> sorted_;  // kept for its capacity
};
