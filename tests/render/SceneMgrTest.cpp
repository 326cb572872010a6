#include "core/base/Extents.h"
#include "core/entity/EntityMng.h"
#include "formats/SceneRecordWriter.h"
#include "render/SceneMgr.h"
#include "scene/Mesh.h"
#include "support/EncodedBytes.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Base::RCRef;

std::vector<std::string>& drawLog() {
    static std::vector<std::string> log;
    return log;
}

// A visible node that logs its draws; nodes named "glass..." are transparent.
class FakeVisEntity final : public Node::IVisEntity {
    BASE_OBJECT(FakeVisEntity)
public:
    FakeVisEntity() : IVisEntity(Node::KindMesh) {}
    Base::RCRef<Base::Object> clone() const override { return new FakeVisEntity(*this); }

    void drawVisible(const RenderContext&) override { drawLog().push_back(getName()); }
    int32_t getReflectionKind() const override { return 0; }
    bool isTransparent() const override { return getName().rfind("glass", 0) == 0; }
    Base::RCRef<ResGeo> getGeometry() const override { return nullptr; }
    void getBounds(Extents& out, int32_t, bool) override {
        out = Extents::fromTransformedBox({1, 1, 1}, getTransform(Node::SpaceWorld));
    }
};

}  // namespace

BASE_REGISTER_CLASS(FakeVisEntity, "FakeVisEntity", Node::IMesh)

namespace {

class SceneMgrTest : public testing::Test {
protected:
    SceneMgrTest() {
        EntityMng::setInstance(RCRef<EntityMng>(new EntityMng));
        SceneMgr::initialize();
        drawLog().clear();
    }
    ~SceneMgrTest() override {
        SceneMgr::terminate();
        roots_.clear();
        handles_.clear();
        EntityMng::setInstance(nullptr);
    }

    // A scene of visible nodes named by the pairs (name, distance along -z from the camera).
    Node::ITransform& scene(const std::vector<std::pair<std::string, float>>& nodes) {
        handles_.push_back(HEntity::spawnLike(Base::Name("Transform"), nullptr, 3));
        roots_.push_back(Base::dynamicRefCast<Node::Transform>(handles_.back()->getEntity()));
        Formats::SceneNodeDesc root;
        root.name = "root";
        for (const auto& [name, distance] : nodes) {
            Formats::SceneNodeDesc node;
            node.type = "FakeVisEntity";
            node.name = name;
            node.transform.translation = {0, 0, -distance};
            node.transform.flags = ::Transform::Translated;
            root.children.push_back(node);
        }
        std::vector<uint8_t> bytes =
            encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, root); });
        aimstream in(bytes.data(), int32_t(bytes.size()));
        roots_.back()->loadScene(in, Entity::Fresh, Base::Name());
        return *roots_.back();
    }

    NullRender null_;
    std::vector<RCRef<HEntity>> handles_;
    std::vector<RCRef<Node::Transform>> roots_;
};

TEST_F(SceneMgrTest, OpaqueThenTransparentFarToNearThenOverlays) {
    SceneMgr& scenes = *SceneMgr::instance();
    scenes.addScene(scene({{"overlay", 1}}), SceneFlags::overlay, 0, 0, 4);
    scenes.addScene(scene({{"glassNear", 2}, {"wall", 9}, {"glassFar", 8}}), 0x180, 0, 0, 4);
    scenes.addScene(scene({{"car", 5}, {"glassMid", 5}}), 0x465, 0, 0, 4);
    null_.device->clearCalls();
    scenes.render();
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"wall", "car", "glassFar", "glassMid",
                                                    "glassNear", "overlay"}));
    EXPECT_EQ(null_.calls({"Clear"}).size(), 1u);
}

TEST_F(SceneMgrTest, LayersDrawInOrderAndARootIsAddedOnce) {
    SceneMgr& scenes = *SceneMgr::instance();
    Node::ITransform& late = scene({{"late", 1}});
    scenes.addScene(late, 0, 5, 5, 0);
    scenes.addScene(late, 0, 5, 5, 0);
    scenes.addScene(scene({{"early", 1}}), 0, -1, -1, 0);
    scenes.render();
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"early", "late"}));
    ASSERT_EQ(scenes.mainLists().size(), 2u);
    EXPECT_EQ(scenes.mainLists()[1].elements.size(), 1u);

    scenes.removeScene(late);
    drawLog().clear();
    scenes.render();
    EXPECT_EQ(drawLog(), (std::vector<std::string>{"early"}));
    EXPECT_EQ(scenes.mainLists().size(), 1u);
}

}  // namespace
