/*
 * Supplies the fake visible node, the builders of scene records and the fixture that the render
 * tests share. A test describes nodes with the builders, sceneOf encodes them as a scene record
 * and loads it into a fresh root, and the manager later calls drawVisible, which appends one line
 * to the shared log. The log and its two switches are process-wide, so the fixture clears the log
 * when it starts and turns the switches off when it ends.
 */
#include "render/SceneMgrTestSupport.h"

#include "core/base/StreamEncoders.h"

#include <cmath>

// The records and spawn ask for this class by its name, so it has to be registered under the same
// text that visibleNode writes as the type.
BASE_REGISTER_CLASS(FakeVisEntity, "FakeVisEntity", Node::IMesh)

std::vector<std::string>& sceneDrawLog() {
    static std::vector<std::string> log;
    return log;
}

bool& logViewForward() {
    static bool on = false;
    return on;
}

bool& logFrustumForward() {
    static bool on = false;
    return on;
}

// Composes one line per draw, so a node drawn in several passes appears several times. With two
// lights the wall gives "wall:b,d", in the order the context lists them.
void FakeVisEntity::drawVisible(const RenderContext& context) {
    std::string line = getName();
    for (int32_t i = 0; i < context.lightCount; ++i)
        line += (i == 0 ? ":" : ",") +
                dynamic_cast<Node::ITransform&>(*context.lights[size_t(i)]).getName();
    // Takes the third column of the view's rotation, which is that view axis in world space. An
    // identity view gives "@0,0,1". Rounding to integers absorbs float noise and also avoids a
    // "-0".
    if (logViewForward()) {
        Matrix4 view;
        RENDER::instance()->getTransform(view, 1);
        line += "@";
        for (int32_t row = 0; row < 3; ++row)
            line += (row ? "," : "") + std::to_string(int32_t(std::lround(view.m[row][2])));
    }
    // The sideways parts of opposite normals cancel in the sum. Side planes with normals (0.7, 0,
    // 0.7), (-0.7, 0, 0.7), (0, 0.7, 0.7) and (0, -0.7, 0.7) add up to (0, 0, 2.8), logged as
    // "^0,0,1".
    if (logFrustumForward()) {
        Vector3 opening;
        const FrustumPlane* planes = RENDER::instance()->getFrustumPlanes();
        for (int32_t i = 0; i < 4; ++i) opening = opening + Vector3{planes[i].a, planes[i].b, planes[i].c};
        opening = opening.normalized();
        line += "^" + std::to_string(int32_t(std::lround(opening.x))) + "," +
                std::to_string(int32_t(std::lround(opening.y))) + "," +
                std::to_string(int32_t(std::lround(opening.z)));
    }
    sceneDrawLog().push_back(line);
}

int32_t FakeVisEntity::getReflectionKind() const {
    if (getName().rfind("cube", 0) == 0) return 1;
    return getName().rfind("mirror", 0) == 0 ? 2 : 0;
}

Formats::SceneNodeDesc visibleNode(const std::string& name, float distance) {
    Formats::SceneNodeDesc node;
    node.type = "FakeVisEntity";
    node.name = name;
    // The distance is negated, so 9 puts the node at z = -9. The flag below marks the translation
    // as set.
    node.transform.translation = {0, 0, -distance};
    node.transform.flags = ::Transform::Translated;
    return node;
}

Formats::SceneNodeDesc lightNode(const std::string& name, int32_t type, float intensity,
                                 const Vector3& position) {
    Formats::SceneNodeDesc node;
    node.type = "Light";
    node.name = name;
    node.flags = Node::FlagDrawn;
    node.transform.translation = position;
    node.transform.flags = ::Transform::Translated;
    Formats::SceneLightDesc light;
    light.type = type;
    light.intensity = intensity;
    node.payload = light;
    return node;
}

Formats::SceneNodeDesc lightingInfoNode(float gamma, float contrast, float saturation) {
    Formats::SceneNodeDesc node;
    node.type = "Locator";
    node.name = "lighting_info";
    node.payload = Formats::SceneLocatorDesc{{{"gamma", Base::floatValue(gamma)},
                                              {"contrast", Base::floatValue(contrast)},
                                              {"saturation", Base::floatValue(saturation)}}};
    return node;
}

// The entity manager must exist before scenes are spawned, and the calls made by initialize are
// dropped last so that a test starts with an empty record.
SceneMgrFixture::SceneMgrFixture(Platform::NullSystemOptions options) : null_(std::move(options)) {
    EntityMng::setInstance(Base::RCRef<EntityMng>(new EntityMng));
    SceneMgr::initialize();
    sceneDrawLog().clear();
    null_.device->clearCalls();
}

// The manager ends first, while the nodes it may still refer to are alive. Roots and handles go
// next, before the entity manager they were spawned from. The null device is a member and outlives
// this body.
SceneMgrFixture::~SceneMgrFixture() {
    SceneMgr::terminate();
    logViewForward() = false;
    logFrustumForward() = false;
    roots_.clear();
    handles_.clear();
    EntityMng::setInstance(nullptr);
}

Node::Transform& SceneMgrFixture::scene(const std::vector<std::pair<std::string, float>>& visible) {
    std::vector<Formats::SceneNodeDesc> nodes;
    for (const auto& [name, distance] : visible) nodes.push_back(visibleNode(name, distance));
    return sceneOf(nodes);
}

// Goes through the encoded record, so the nodes are created by the loader itself. The returned
// reference stays valid for the whole test because roots_ holds the node, even when the vector
// grows.
Node::Transform& SceneMgrFixture::sceneOf(const std::vector<Formats::SceneNodeDesc>& nodes) {
    handles_.push_back(HEntity::spawnLike(Base::Name("Transform"), nullptr, 3));
    roots_.push_back(Base::dynamicRefCast<Node::Transform>(handles_.back()->getEntity()));
    Formats::SceneNodeDesc root;
    root.name = "root";
    root.children = nodes;
    std::vector<uint8_t> bytes =
        encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, root); });
    aimstream in(bytes.data(), int32_t(bytes.size()));
    roots_.back()->loadScene(in, Entity::Fresh, Base::Name());
    return *roots_.back();
}

Base::RCRef<Node::Transform> SceneMgrFixture::spawn(const char* className,
                                                    const std::string& name) {
    // The handle is kept for the life of the fixture. The class must derive from Node::Transform,
    // as the cast result is used at once.
    handles_.push_back(HEntity::spawnLike(Base::Name(className), nullptr, 3));
    auto node = Base::dynamicRefCast<Node::Transform>(handles_.back()->getEntity());
    node->setName(name);
    return node;
}
