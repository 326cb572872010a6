#pragma once

#include "core/base/Extents.h"
#include "core/entity/EntityMng.h"
#include "formats/SceneRecordWriter.h"
#include "render/SceneMgr.h"
#include "scene/Light.h"
#include "scene/Mesh.h"
#include "support/EncodedBytes.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the fake visible nodes drew: their names, with ":" and the names of the context's lights
// when they had any.
std::vector<std::string>& sceneDrawLog();
// When set, each line also gets "@" and the view's forward axis in world space, rounded.
bool& logViewForward();
// When set, each line also gets "^" and the axis the render's frustum planes open along (the sum
// of their inward normals), rounded: the axis the meshes are culled for.
bool& logFrustumForward();

// A visible node that logs its draws. Names starting "glass" are transparent, "cube" reflect the
// environment cube, "mirror" are planar mirrors.
class FakeVisEntity final : public Node::IVisEntity {
    BASE_OBJECT(FakeVisEntity)
public:
    FakeVisEntity() : IVisEntity(Node::KindMesh) {}
    Base::RCRef<Base::Object> clone() const override { return new FakeVisEntity(*this); }

    void drawVisible(const RenderContext& context) override;
    int32_t getReflectionKind() const override;
    bool isTransparent() const override { return getName().rfind("glass", 0) == 0; }
    Base::RCRef<ResGeo> getGeometry() const override { return nullptr; }
    void getBounds(Extents& out, int32_t, bool) override {
        out = Extents::fromTransformedBox({1, 1, 1}, getTransform(Node::SpaceWorld));
    }
};

// Scene record nodes for the fixture.
Formats::SceneNodeDesc visibleNode(const std::string& name, float distance);
Formats::SceneNodeDesc lightNode(const std::string& name, int32_t type, float intensity,
                                 const Vector3& position = {});
Formats::SceneNodeDesc lightingInfoNode(float gamma, float contrast, float saturation);

// A scene manager over a recording null device, with scenes built from records.
class SceneMgrFixture : public testing::Test {
protected:
    explicit SceneMgrFixture(Platform::NullSystemOptions options = {});
    ~SceneMgrFixture() override;

    SceneMgr& manager() { return *SceneMgr::instance(); }
    // A root holding the nodes; visible nodes at (name, distance along -z from the camera).
    Node::Transform& scene(const std::vector<std::pair<std::string, float>>& visible);
    Node::Transform& sceneOf(const std::vector<Formats::SceneNodeDesc>& nodes);
    // A fresh node of that class, not linked anywhere.
    Base::RCRef<Node::Transform> spawn(const char* className, const std::string& name);

    NullRender null_;
    std::vector<Base::RCRef<HEntity>> handles_;
    std::vector<Base::RCRef<Node::Transform>> roots_;
};
