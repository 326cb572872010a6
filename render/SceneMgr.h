#pragma once

#include "core/base/Matrix4.h"
#include "core/entity/HEntity.h"
#include "core/res/Resource.h"
#include "render/IResTexture.h"
#include "render/ISceneMgr.h"

#include <functional>

namespace Base {
class Event;
}

// The textures and techniques the scene manager shares with the materials and the shadows.
struct SceneSharedSlots {
    Base::RCRef<IResTexture> reflection;
    Base::RCRef<IResTexture> envCube;
    Base::RCRef<Resource> techSmooth;
    Base::RCRef<Resource> techBorder;

    static SceneSharedSlots& instance();
};

// The registered scenes' visible nodes in layered draw lists, their lights, the environment and
// planar reflection passes and the post-effect chain, drawn once per frame.
class SceneMgr final : public ISceneMgr {
    BASE_OBJECT(SceneMgr)
public:
    SceneMgr();

    // Null before initialize and after terminate.
    static SceneMgr* instance();
    static void initialize();
    static void terminate();
    static void bindScript(Base::ClassBinder<SceneMgr>& binder);

    Base::RCRef<Base::Object> clone() const override { return new SceneMgr(*this); }

    void addScene(Node::ITransform& root, uint32_t flags, int32_t opaqueLayer,
                  int32_t transparentLayer, int32_t maxLights) override;
    void removeScene(Node::ITransform& root) override;
    // Whether the root is registered.
    bool hasScene(const Node::ITransform& root) const;
    bool addEffect(const Base::RCRef<ISceneEffect>& effect, const Base::Name& className,
                   int32_t order) override;
    bool removeEffect(const Base::Name& className) override;
    Base::RCRef<ISceneEffect> findEffect(const Base::Name& className) const override;
    Node::ILightSource* getEnvLight() const override { return envLight_.light; }
    void scaleLightColor(Color& colour, float factor) const override;
    void setAmbient(const Color& colour) override;
    float getLightThreshold() const override;

    // One frame: the reflection passes, the main lists, the post effects, the overlay lists.
    void render();
    // Asked as each frame's render begins: while it answers true, something opaque will cover
    // the whole view (a full-screen movie), and the scene is not drawn, the view only cleared.
    void setViewCover(std::function<bool()> covered) { viewCovered_ = std::move(covered); }

    const std::vector<DrawList>& mainLists() const { return mainLists_; }
    const std::vector<DrawList>& overlayLists() const { return overlayLists_; }
    const Vector3& cameraPosition() const { return cameraPosition_; }
    // The ambient lights' summed colour of the current frame.
    const Color& ambient() const { return ambient_; }
    float gamma() const { return gamma_; }
    float contrast() const { return contrast_; }
    float saturation() const { return saturation_; }

private:
    struct Scene {
        Base::RCRef<HEntity> root;
        Base::RCRef<SceneDesc> desc;
    };
    struct SceneLight {
        int32_t dynamic = 0;
        Base::RCRef<Node::ITransform> node;  // holds the light
        Node::ILightSource* light = nullptr;
    };
    struct Effect {
        int32_t order = 0;
        Base::Name className;
        Base::RCRef<ISceneEffect> effect;
    };

    void createTargets();
    void releaseTargets();
    void createEffects();

    void onNodeLink(Base::RCRef<Base::Event>& event);
    void onNodeUnlink(Base::RCRef<Base::Event>& event);
    // Where a root's entry is or would go.
    std::vector<Scene>::iterator scenePlace(const HEntity* handle);
    Scene* sceneOf(const Node::ITransform& root);
    void addNodeTree(Node::ITransform& node, const Base::RCRef<SceneDesc>& desc);
    void removeNodeTree(Node::ITransform& node);
    void addElement(Node::ITransform& node, Node::IDrawable& entity,
                    const Base::RCRef<SceneDesc>& desc);
    void removeElement(const Node::ITransform& node);
    void addLight(Node::ITransform& node, Node::ILightSource& light, const SceneDesc& desc);
    void removeLight(const Node::ITransform& node);
    void readLightingInfo(Node::ITransform& locator);
    // Picks the sun among the registered lights named "env_light".
    void chooseEnvLight();
    void useEnvLight(const SceneLight& light);

    bool usesPostTargets() const;
    // The exposure the frame draws with, published by the post effect at shader model 2.
    void readHdrScale();
    // The frame's target cleared and the main lists drawn into it.
    void drawMainLists();
    void runPostChain();
    void sumAmbient();
    void updatePositions(DrawList& list);
    void updateList(DrawList& list);
    // The shadows of the frame: prepared before the lists are updated, built after.
    void prepareShadows();
    void buildShadows();
    // Static receivers get the caster maps whose receive volume reaches them.
    void assignShadows(DrawList& list);
    void dropShadowsOutOfView();
    Node::ITransform* rootOf(const Scene& scene) const;
    void drawList(DrawList& list);
    void drawStatic(bool all);
    void draw(const DrawElement& element, int32_t lightKey);
    void selectLights(int32_t key);
    void renderEnvCube(const Vector3& position);
    void renderPlanarReflection(const Matrix4& frame);
    // At shader model 2 the reflection passes draw with "hdrScale" lowered.
    void setHdrScale(float value);

    std::vector<Scene> scenes_;  // by the root handle's identity
    std::vector<DrawList> mainLists_;
    std::vector<DrawList> overlayLists_;
    std::vector<SceneLight> lights_;  // by dynamic
    std::vector<Effect> effects_;     // by order
    Base::RCRef<IResTexture> reflectionDepth_;
    Base::RCRef<IResTexture> envCubeTarget_;
    Base::RCRef<IResTexture> reflectionTarget_;
    float hdrScale_ = 0.01f;
    RenderContext context_;
    SceneLight envLight_;
    Vector3 cameraPosition_;
    Color ambient_;
    float gamma_ = 1.0f;
    float contrast_ = 0.01f;
    float saturation_ = 1.0f;
    std::array<Base::RCRef<IResTexture>, 2> postTargets_;
    std::function<bool()> viewCovered_;
};
