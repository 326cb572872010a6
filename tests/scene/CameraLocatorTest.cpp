/*
 * Checks what a camera hands to the renderer and how camera and locator nodes go through their
 * saved bytes. The first test moves the camera's parent and reads back the view and projection set
 * on the device. The other two write a node's state, read it in again and require the stream to
 * end exactly where the data does.
 */
#include "core/base/StreamEncoders.h"
#include "render/ViewMath.h"
#include "scene/Camera.h"
#include "scene/Locator.h"
#include "scene/NodeTestSupport.h"
#include "support/EncodedBytes.h"
#include "support/NullRender.h"

#include <cstring>

namespace {

using Base::RCRef;

// Compares bit for bit, so both sides have to come from the same calculation; even 0 and -0 would
// differ.
bool sameMatrix(const Matrix4& a, const Matrix4& b) {
    return std::memcmp(&a, &b, sizeof(Matrix4)) == 0;
}

}  // namespace

TEST_F(NodeTest, ACameraGivesTheRendererItsWorldPlacementAndProjection) {
    NullRender device;
    RCRef<Node::Transform> rig = make("rig");
    auto camera = makeUnder<Node::Camera>(rig, "camera", "Camera");
    camera->setTransform(placement({1, 1, 1}, {0.5f, 0.2f, 0}, {0, 10, -20}), Node::SpaceLocal);
    camera->setFov(0.8f);
    camera->setNear(0.5f);
    camera->setFar(600);

    // The second pass moves only the rig, so the view is right only if the camera's world
    // transform follows its parent. The camera's local x is 0, so its world x equals the rig's.
    for (const Vector3& rigAt : {Vector3{}, Vector3{100, 0, 40}}) {
        rig->setPosition(rigAt, Node::SpaceLocal);
        ASSERT_TRUE(Node::setCamera(*camera, *device.render));
        Matrix4 view, projection;
        device.render->getTransform(view, 1);
        device.render->getTransform(projection, 2);
        EXPECT_TRUE(
            sameMatrix(view, ViewMath::view(camera->getTransform(Node::SpaceWorld).toMatrix4())));
        EXPECT_TRUE(sameMatrix(projection, ViewMath::projection(0.8f, 0.5f, 600, 64, 64)));
        EXPECT_NEAR(camera->getPosition(Node::SpaceWorld).x, rigAt.x, 1e-4f);
    }
}

TEST_F(NodeTest, ACameraStartsWithUsableValuesAndKeepsThemThroughItsState) {
    auto camera = make<Node::Camera>("camera", "Camera");
    EXPECT_EQ(camera->getFov(), 1.0f);
    EXPECT_EQ(camera->getNear(), 0.1f);
    EXPECT_EQ(camera->getFar(), 1000.0f);
    // The new fov, near and far all differ from the defaults checked above, so a field lost on the
    // way would show.
    camera->setFov(0.7f);
    camera->setSecondValue(3);
    camera->setNear(2);
    camera->setFar(90);
    std::vector<uint8_t> state = encodedBytes([&](aostream& out) { camera->writeState(out); });

    // Through the handle's save and restore, as a context switch takes it away and back.
    auto restored = make<Node::Camera>("restored", "Camera");
    aimstream in(state.data(), int32_t(state.size()));
    restored->readState(in);
    EXPECT_EQ(in.tell(), in.size());
    EXPECT_EQ(restored->getFov(), 0.7f);
    EXPECT_EQ(restored->getSecondValue(), 3.0f);
    EXPECT_EQ(restored->getNear(), 2.0f);
    EXPECT_EQ(restored->getFar(), 90.0f);
    EXPECT_EQ(restored->getName(), "camera");
}

TEST_F(NodeTest, ALocatorTableIsReplacedWholeAndKeptInKeyOrder) {
    auto table = [](const std::vector<std::pair<const char*, Base::Variant>>& entries) {
        return encodedBytes([&](aostream& out) {
            writeInt32(out, int32_t(entries.size()));
            for (const auto& [key, value] : entries) {
                writeString(out, key);
                writeValue(out, value);
            }
        });
    };
    auto locator = make<Node::Locator>("start", "Locator");
    // The locator has no parameters yet, so its saved state ends in the four-byte count of an
    // empty table, and loadWith cuts off those bytes to append another table.
    const std::vector<uint8_t> node = encodedBytes([&](aostream& out) { locator->save(out); });
    auto loadWith = [&](const std::vector<uint8_t>& entries) {
        // The node's own state with the table in place of the empty one.
        std::vector<uint8_t> bytes(node.begin(), node.end() - 4);
        bytes.insert(bytes.end(), entries.begin(), entries.end());
        aimstream in(bytes.data(), int32_t(bytes.size()));
        locator->load(in);
        EXPECT_EQ(in.tell(), in.size());
    };

    // The entries go in unsorted and must come out in alphabetical key order.
    loadWith(table({{"zone", Base::stringValue("centre")},
                    {"angle", Base::floatValue(1.5f)},
                    {"kind", Base::nameValue("taxi")},
                    {"count", Base::intValue(3)}}));
    std::vector<std::string> keys;
    for (const auto& entry : locator->parameters()) keys.push_back(entry.first.c_str());
    EXPECT_EQ(keys, (std::vector<std::string>{"angle", "count", "kind", "zone"}));
    for (const auto& [key, value] : locator->parameters())
        EXPECT_TRUE(locator->getParameter(key).equals(value)) << key.c_str();
    EXPECT_STREQ(locator->getParameter(Base::Name("kind")).asText(), "taxi");
    EXPECT_TRUE(locator->getParameter(Base::Name("missing")).isEmpty());

    // An empty table has to remove the four earlier entries, which shows that load does not merge
    // into what is there.
    loadWith(table({}));
    EXPECT_TRUE(locator->parameters().empty());
    EXPECT_TRUE(locator->getParameter(Base::Name("zone")).isEmpty());
}
