#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Color.h"
#include "core/base/Name.h"
#include "core/base/Object.h"
#include "core/base/Vector3.h"
#include "render/IDrawable.h"
#include "render/ILightSource.h"
#include "render/ISceneEffect.h"
#include "render/ITransform.h"
#include "render/Shadow.h"

#include <array>
#include <cstdint>
#include <vector>

// How a registered scene is drawn.
namespace SceneFlags {
constexpr uint32_t dynamic = 0x1;
constexpr uint32_t lit = 0x4;
constexpr uint32_t caster = 0x20;
constexpr uint32_t selfShadowing = 0x40;
constexpr uint32_t occluder = 0x80;
constexpr uint32_t receiver = 0x100;
constexpr uint32_t overlay = 0x200;
constexpr uint32_t environmentReflections = 0x400;
}  // namespace SceneFlags

// The process-wide scene manager: registered scene roots drawn once per frame.
class ISceneMgr : public Base::Object {
    BASE_OBJECT(ISceneMgr)
public:
    struct SceneDesc : Base::RCObject {
        uint32_t flags = 0;
        int32_t opaqueLayer = 0;
        int32_t transparentLayer = 0;
        int32_t maxLights = 0;
        Base::RCRef<Shadow> shadow;  // null when the scene casts no shadow
    };

    // A root already registered is ignored.
    virtual void addScene(Node::ITransform& root, uint32_t flags, int32_t opaqueLayer,
                          int32_t transparentLayer, int32_t maxLights) = 0;
    virtual void removeScene(Node::ITransform& root) = 0;
    // False, with nothing inserted, when the order is taken.
    virtual bool addEffect(const Base::RCRef<ISceneEffect>& effect, const Base::Name& className,
                           int32_t order) = 0;
    virtual bool removeEffect(const Base::Name& className) = 0;
    virtual Base::RCRef<ISceneEffect> findEffect(const Base::Name& className) const = 0;
    // The sun of the registered scenes, held while its scene is; null when none.
    virtual Node::ILightSource* getEnvLight() const = 0;
    // Red, green and blue times the scene contrast and the factor; alpha kept.
    virtual void scaleLightColor(Color& colour, float factor) const = 0;
    virtual void setAmbient(const Color& colour) = 0;
    // The intensity below which a light is not worth a draw.
    virtual float getLightThreshold() const = 0;
};

// One visible node in a draw list. kind: bit 0 the scene is dynamic, bit 1 the node is
// transparent.
struct DrawElement {
    int32_t kind = 0;
    Base::RCRef<Node::ITransform> node;  // holds the entity
    Node::IDrawable* entity = nullptr;
    Base::RCRef<ISceneMgr::SceneDesc> desc;
    Vector3 position;  // centre of the node's world bounds
    float scale = 0;   // their radius
    std::vector<Base::RCRef<Shadow>> shadows;  // those falling on it this frame
};

struct DrawList {
    int32_t layer = 0;
    std::vector<DrawElement> elements;  // by kind
};

// What a visible node's draw gets from the scene manager.
struct RenderContext {
    static constexpr int32_t maxLights = 4;

    int32_t lightCount = 0;
    std::array<Node::ILightSource*, maxLights> lights{};  // strongest first
    const DrawElement* element = nullptr;
    Vector3 cameraPosition;
};
