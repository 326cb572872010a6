/*
 * Checks how a node tree is built from a scene record and how node state is saved and restored.
 * cityRecord describes a tree, recordBytes encodes it, and load feeds the bytes to a root node,
 * which takes over the record's top node and gains a child for each nested one. Further tests
 * reach the same loading through init and its named parameters, and cover two state paths: save
 * and load for a single node, writeState and readState for a whole tree. A bad record has to be
 * reported with the path of the node at which reading failed.
 */
#include "core/base/Errors.h"
#include "core/base/StreamEncoders.h"
#include "core/base/MathTestHelpers.h"
#include "formats/SceneRecordWriter.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Locator.h"
#include "scene/NodeTestSupport.h"
#include "scene/SoundNode.h"
#include "support/EncodedBytes.h"

#include <cstring>
#include <functional>

namespace {

using Base::RCRef;
using Formats::SceneNodeDesc;
using Node::ITransform;

// A node that keeps the light name its scene record was read with.
class LightNameNode : public Node::Transform {
    BASE_OBJECT(LightNameNode)
public:
    // The starting value tells a node whose payload hook never ran from one that was given a name.
    std::string lightName = "unread";

protected:
    // Takes nothing from the stream, which matches the marker's record being written without a
    // payload; reading here would shift everything after it.
    void readScenePayload(aistream&, const Base::Name& name) override { lightName = name.c_str(); }
};

std::vector<uint8_t> recordBytes(const SceneNodeDesc& root) {
    return encodedBytes([&](aostream& out) { Formats::writeSceneRecord(out, root); });
}

SceneNodeDesc node(const char* type, const char* name, Formats::SceneNodePayload payload = {}) {
    SceneNodeDesc desc;
    desc.type = type;
    desc.name = name;
    desc.payload = std::move(payload);
    return desc;
}

// A city of every node kind:
// city
//   district (tag "level_loc")
//     bound
//   sun (Light)
//   lighting_info (Locator)
//   camera (Camera)
//   horn (Sound)
//   marker (the test's node)
SceneNodeDesc cityRecord() {
    SceneNodeDesc city = node("Transform", "city");
    city.transform = placement({1, 1, 1}, {0, 0.5f, 0}, {10, 0, -10});
    city.tag = "level";
    city.flags = 0x10;
    SceneNodeDesc district = node("Transform", "district");
    district.tag = "level_loc";
    // FlagDrawn is 0x1, so the node should report 0x101.
    district.flags = Node::FlagDrawn | 0x100;
    SceneNodeDesc bound = node("Transform", "bound");
    bound.transform = placement({50, 15, 50}, {}, {0, 15, 0});
    district.children = {bound};
    // The colour is given alpha first: 0.5 is the alpha, followed by red 1, green 0.8 and blue
    // 0.6.
    Formats::SceneLightDesc sun{1, {0.5f, 1, 0.8f, 0.6f}, 2, {1, 0.1f, 0.01f}, 0.5f, 0.8f};
    // Covers float, string, name and int values, so a reader that took the wrong length for one
    // kind would lose its place in the rest.
    Formats::SceneLocatorDesc info{{{"gamma", Base::floatValue(1.2f)},
                                    {"alpha", Base::stringValue("text")},
                                    {"contrast", Base::floatValue(6.28f)},
                                    {"zone", Base::nameValue("north")},
                                    {"count", Base::intValue(7)}}};
    SceneNodeDesc camera =
        node("Camera", "camera", Formats::SceneCameraDesc{0.9f, 0.5f, 0.2f, 800});
    camera.transform = placement({1, 1, 1}, {0.6f, 0, 0}, {0, 100, -100});
    city.children = {district,
                     node("Light", "sun", sun),
                     node("Locator", "lighting_info", info),
                     camera,
                     node("Sound", "horn", Formats::SceneSoundDesc{"sounds\\horn"}),
                     node("TestLightNameNode", "marker")};
    return city;
}

template <class T>
RCRef<T> child(ITransform& parent, const char* name) {
    int32_t position = 0;
    RCRef<T> found = Base::dynamicRefCast<T>(parent.findNextByName(position, name, -1));
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void. A
    // missing name or a node of another class gives a null reference.
    EXPECT_TRUE(found) << name;
    return found;
}

void expectSame(const ::Transform& actual, const ::Transform& expected) {
    // Bitwise, since the floats go through the record unchanged; computed positions are compared
    // with a tolerance instead.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof(::Transform)), 0);
}

void load(ITransform& root, const std::vector<uint8_t>& bytes, const char* light = "") {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    root.loadScene(in, Entity::Fresh, Base::Name(light));
    // Every byte has to be used up: a payload read too short or too long shows here even if the
    // fields look right.
    EXPECT_EQ(in.tell(), in.size());
}

// The message of what loading the bytes threw, "" when nothing was thrown.
std::string loadError(ITransform& root, const std::vector<uint8_t>& bytes) {
    try {
        aimstream in(bytes.data(), int32_t(bytes.size()));
        root.loadScene(in, Entity::Fresh, Base::Name());
    } catch (const Base::Errors::Unknown& error) {
        return error.message();
    }
    return "";
}

std::vector<uint8_t> stateBytes(const std::function<void(aostream&)>& write) {
    return encodedBytes(write);
}

}  // namespace

// Records name their classes by registered string, so without this the marker would be refused as
// an unknown type.
BASE_REGISTER_CLASS(LightNameNode, "TestLightNameNode", Node::Transform)

TEST_F(NodeTest, ASceneRecordBuildsItsTreeOfTheClassesItNames) {
    RCRef<Node::Transform> root = make("root");
    // The root starts with a name and tag of its own, so the checks below show that the record
    // replaces them.
    root->setTag("old");
    RCRef<EventRecorder> recorder(new EventRecorder);
    // Has to listen before the load to hear the links. The texts heard start with "city" and not
    // "root", so the root takes its new name before the first child is linked. The link between
    // district and bound is not among them.
    recorder->listenTo(*root);
    const SceneNodeDesc desc = cityRecord();
    load(*root, recordBytes(desc), "lamps");

    EXPECT_EQ(root->getName(), "city");
    EXPECT_EQ(root->getTag(), "level");
    EXPECT_EQ(root->getFlags(), 0x10u);
    expectSame(root->getTransform(Node::SpaceLocal), desc.transform);
    // One link for each child, announced once the child had its own subtree.
    EXPECT_EQ(recorder->heard,
              (std::vector<std::string>{"city link city district", "city link city sun",
                                        "city link city lighting_info", "city link city camera",
                                        "city link city horn", "city link city marker"}));
    // In record order, which the children keep. The marker reports KindTransform because its class
    // inherits the kind from Node::Transform.
    const std::vector<std::pair<const char*, int32_t>> classes = {
        {"Transform", Node::KindTransform}, {"Light", Node::KindLight},
        {"Locator", Node::KindLocator},     {"Camera", Node::KindCamera},
        {"Sound", Node::KindSound},         {"TestLightNameNode", Node::KindTransform}};
    ASSERT_EQ(root->getChildCount(), int32_t(classes.size()));
    for (int32_t i = 0; i < root->getChildCount(); ++i) {
        RCRef<ITransform> each = root->getChild(i);
        EXPECT_STREQ(each->getClassInfo()->name().c_str(), classes[size_t(i)].first);
        EXPECT_EQ(each->getKind(), classes[size_t(i)].second);
        EXPECT_EQ(each->getParent(), RCRef<ITransform>(root));
    }

    auto district = child<Node::Transform>(*root, "district");
    EXPECT_EQ(district->getTag(), "level_loc");
    EXPECT_EQ(district->getFlags(), 0x101u);
    auto bound = child<Node::Transform>(*district, "bound");
    expectSame(bound->getTransform(Node::SpaceLocal), desc.children[0].children[0].transform);
    // The district has no placement of its own, so the world position comes from the bound's
    // translation and the city's transform alone.
    expectNear(bound->getPosition(Node::SpaceWorld),
               desc.children[0].children[0].transform.translation * desc.transform.matrix +
                   desc.transform.translation,
               1e-4f);

    auto sun = child<Node::Light>(*root, "sun");
    EXPECT_EQ(sun->getLightType(), 1);
    EXPECT_EQ(sun->getColor().a, 0.5f);
    EXPECT_EQ(sun->getColor().r, 1.0f);
    EXPECT_EQ(sun->getColor().g, 0.8f);
    EXPECT_EQ(sun->getColor().b, 0.6f);
    EXPECT_EQ(sun->getIntensity(), 2.0f);
    EXPECT_EQ(sun->getAttenuation(), (std::array<float, 3>{1, 0.1f, 0.01f}));
    EXPECT_EQ(sun->getConeAngle(), 0.5f);
    EXPECT_EQ(sun->getPenumbraAngle(), 0.8f);

    auto info = child<Node::Locator>(*root, "lighting_info");
    EXPECT_EQ(info->getParameter(Base::Name("gamma")).asFloat(), 1.2f);
    EXPECT_EQ(info->getParameter(Base::Name("contrast")).asFloat(), 6.28f);
    EXPECT_EQ(info->getParameter(Base::Name("count")).asInt(), 7);
    EXPECT_STREQ(info->getParameter(Base::Name("alpha")).asText(), "text");
    // A name keeps its own tag although asText reads it just like a string.
    EXPECT_EQ(info->getParameter(Base::Name("zone")).tag(), Base::Variant::NameText);
    EXPECT_STREQ(info->getParameter(Base::Name("zone")).asText(), "north");
    // A parameter the record does not have comes back as an empty value, not as an error.
    EXPECT_TRUE(info->getParameter(Base::Name("saturation")).isEmpty());

    auto camera = child<Node::Camera>(*root, "camera");
    EXPECT_EQ(camera->getFov(), 0.9f);
    EXPECT_EQ(camera->getSecondValue(), 0.5f);
    EXPECT_EQ(camera->getNear(), 0.2f);
    EXPECT_EQ(camera->getFar(), 800.0f);

    auto horn = child<Node::Sound>(*root, "horn");
    EXPECT_EQ(horn->getSoundName(), "sounds\\horn");
    // The record holds just the sound's name; the node has to have obtained the sound itself by
    // the end of the load.
    EXPECT_TRUE(horn->getSound());

    // The name given to loadScene for the root reaches the payload hook of a child.
    EXPECT_EQ(child<LightNameNode>(*root, "marker")->lightName, "lamps");
}

TEST_F(NodeTest, AnEmptyRecordDropsTheOldChildrenWhichForgetTheirParent) {
    RCRef<Node::Transform> root = make("root");
    load(*root, recordBytes(cityRecord()));
    // This reference keeps the district alive after the root drops it, so its parent can still be
    // asked for.
    RCRef<ITransform> oldDistrict = root->getChild(0);
    load(*root, recordBytes(node("Transform", "bare")));
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_EQ(root->getName(), "bare");
    EXPECT_EQ(oldDistrict->getParent(), nullptr);
}

TEST_F(NodeTest, ABadSceneRecordNamesTheNodesPathAndType) {
    const std::vector<uint8_t> good = recordBytes(cityRecord());
    SceneNodeDesc unknownType = cityRecord();
    // For a type that cannot be created the error names the parent and the child's number, counted
    // from 1: children[0] is "child 1", and children[1] below is "child 2".
    unknownType.children[0].children[0].type = "Nonsense";
    SceneNodeDesc notANode = cityRecord();
    // HEntity stands for a name that is no node class, to be refused even though it is not a
    // nonsense word.
    notANode.children[1].type = "HEntity";
    const std::vector<uint8_t> sunOnly = recordBytes([] {
        SceneNodeDesc city = cityRecord();
        // The braces copy the sun before the assignment replaces the vector it comes from. With
        // the sun as the last child, bytes cut from the end are missing from the sun.
        city.children = {city.children[1]};
        return city;
    }());
    // The record up to the end of the district's bound.
    const std::vector<uint8_t> untilBound = recordBytes([] {
        SceneNodeDesc cut = cityRecord();
        // Leaves only the district, whose single child is the bound, so the record ends with the
        // bound's bytes.
        cut.children.resize(1);
        return cut;
    }());
    SceneNodeDesc deep = node("Transform", "n");
    // Wraps the first node 300 times, giving 301 levels against a limit of 256.
    for (int i = 0; i < 300; ++i) {
        SceneNodeDesc above = node("Transform", "n");
        above.children = {std::move(deep)};
        deep = std::move(above);
    }
    auto withCount = [](int32_t count) {
        std::vector<uint8_t> bytes = recordBytes(node("Transform", "city"));
        // A node without children ends in its four-byte child count, so overwriting those bytes
        // claims children that have no records behind them.
        std::memcpy(bytes.data() + bytes.size() - 4, &count, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> said;
    } cases[] = {
        {"an unknown type",
         recordBytes(unknownType),
         {"node \"city/district\" (Transform)", "child 1", "\"Nonsense\""}},
        {"a class that is not a node",
         recordBytes(notANode),
         {"node \"city\" (Transform)", "child 2", "\"HEntity\""}},
        {"a cut in a child's light record",
         std::vector<uint8_t>(sunOnly.begin(), sunOnly.end() - 10),
         {"node \"city/sun\" (Light)"}},
        {"a cut in the last child",
         std::vector<uint8_t>(good.begin(), good.end() - 10),
         {"node \"city/marker\" (TestLightNameNode)"}},
        {"a cut in a grandchild",
         std::vector<uint8_t>(untilBound.begin(), untilBound.end() - 14),
         {"node \"city/district/bound\" (Transform)"}},
        {"an empty record", {}, {"node \"root\" (Transform)", "a string"}},
        {"a negative child count", withCount(-1), {"node \"city\"", "child records"}},
        {"more children than bytes", withCount(1000000), {"node \"city\"", "child records"}},
        {"nodes nested too deep", recordBytes(deep), {"deeper than 256"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh root for each case. An empty record is reported under "root" because no name has
        // been read yet, while the others already go by "city".
        RCRef<Node::Transform> root = make("root");
        std::string message = loadError(*root, test.bytes);
        ASSERT_FALSE(message.empty());
        // rfind with position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(message.rfind("Scene record of ", 0), 0u) << message;
        for (const std::string& part : test.said)
            EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST_F(NodeTest, EntityParametersPassTheLightNameToTheWholeTreeUntilDynClearsIt) {
    const std::vector<uint8_t> light =
        stateBytes([](aostream& out) { writeString(out, "street"); });
    const std::vector<uint8_t> scene = recordBytes(cityRecord());
    // Returns how far the stream was read, so a result of 0 shows that the parameter was ignored
    // in that mode or by that kind of node.
    auto give = [](ITransform& node, const char* parameter, const std::vector<uint8_t>& bytes,
                   int32_t mode) {
        aimstream in(bytes.data(), int32_t(bytes.size()));
        node.init(in, Base::Name(parameter), mode);
        return in.tell();
    };
    RCRef<Node::Transform> first = make("first");
    // The light name has to come before the scene, because it is handed to the nodes while the
    // record is read. Giving "dyn" afterwards leaves the names they already took.
    give(*first, "light", light, Entity::Fresh);
    give(*first, "scene", scene, Entity::Fresh);
    give(*first, "dyn", {}, Entity::Fresh);
    EXPECT_EQ(child<LightNameNode>(*first, "marker")->lightName, "street");

    RCRef<Node::Transform> second = make("second");
    give(*second, "scene", scene, Entity::Fresh);
    EXPECT_EQ(child<LightNameNode>(*second, "marker")->lightName, "");

    // Restored from saved state, the tree comes back with the state: the record stays unread.
    RCRef<Node::Transform> restored = make("restored");
    EXPECT_EQ(give(*restored, "scene", scene, Entity::Restored), 0);
    EXPECT_EQ(restored->getChildCount(), 0);
    // Other node kinds and other parameters read nothing.
    RCRef<Node::Light> lamp = make<Node::Light>("lamp", "Light");
    EXPECT_EQ(give(*lamp, "scene", scene, Entity::Fresh), 0);
    EXPECT_EQ(give(*first, "colour", scene, Entity::Fresh), 0);
}

TEST_F(NodeTest, RemapListsReplaceTheOldOnes) {
    // The layout is a count of lists, then for each list its own count and its strings.
    auto remap = [](const std::vector<std::vector<std::string>>& lists) {
        return stateBytes([&](aostream& out) {
            writeInt32(out, int32_t(lists.size()));
            for (const auto& list : lists) {
                writeInt32(out, int32_t(list.size()));
                for (const std::string& name : list) writeString(out, name);
            }
        });
    };
    RCRef<Node::Transform> root = make("root");
    // The empty list in the middle has to keep its place, and the shorter second set would show
    // any lists left over from the first.
    for (const auto& lists : {std::vector<std::vector<std::string>>{{"a", "b"}, {}, {"c"}},
                              std::vector<std::vector<std::string>>{{"d"}}}) {
        std::vector<uint8_t> bytes = remap(lists);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        root->init(in, Base::Name("remap"), Entity::Fresh);
        EXPECT_EQ(root->getRemap(), lists);
    }
    // Claims 1073741824 lists in a stream of four bytes; this has to end in an error.
    std::vector<uint8_t> huge = stateBytes([](aostream& out) { writeInt32(out, 1 << 30); });
    aimstream in(huge.data(), int32_t(huge.size()));
    EXPECT_THROW(root->init(in, Base::Name("remap"), Entity::Fresh), Base::Errors::Simple);
}

TEST_F(NodeTest, NodeStateKeepsTheChildrenAndFieldsOfEveryKind) {
    RCRef<Node::Transform> root = make("root");
    load(*root, recordBytes(cityRecord()));
    for (int32_t i = 0; i < root->getChildCount(); ++i) {
        RCRef<ITransform> original = root->getChild(i);
        SCOPED_TRACE(original->getName());
        const std::vector<uint8_t> saved = stateBytes([&](aostream& out) { original->save(out); });
        // Made from the original's class name, so that each kind loads through its own class.
        RCRef<ITransform> copy = make<ITransform>("", original->getClassInfo()->name().c_str());
        aimstream in(saved.data(), int32_t(saved.size()));
        copy->load(in);
        EXPECT_EQ(in.tell(), in.size());
        EXPECT_EQ(stateBytes([&](aostream& out) { copy->save(out); }), saved);
        EXPECT_EQ(copy->getName(), original->getName());
        EXPECT_EQ(copy->getChildCount(), original->getChildCount());
        // The state refers to child nodes instead of copying them: both nodes list the very same
        // object, and its parent is now the one loaded last. Of these nodes only the district has
        // a child.
        for (int32_t c = 0; c < copy->getChildCount(); ++c) {
            EXPECT_EQ(copy->getChild(c), original->getChild(c));
            EXPECT_EQ(copy->getChild(c)->getParent(), copy) << "adopted by the loaded node";
        }
    }
    // Reads a camera's state back through its getters, as equal bytes alone do not show which
    // values they return.
    auto camera = Base::dynamicRefCast<Node::Camera>(make<ITransform>("", "Camera"));
    const std::vector<uint8_t> saved =
        stateBytes([&](aostream& out) { child<Node::Camera>(*root, "camera")->save(out); });
    aimstream in(saved.data(), int32_t(saved.size()));
    camera->load(in);
    EXPECT_EQ(camera->getFov(), 0.9f);
    EXPECT_EQ(camera->getFar(), 800.0f);
}

TEST_F(NodeTest, StateStreamsCarryThePlainTreesChildrenAndEachKindsOwnPart) {
    RCRef<Node::Transform> root = make("root");
    load(*root, recordBytes(cityRecord()));
    auto district = child<Node::Transform>(*root, "district");
    auto bound = child<Node::Transform>(*district, "bound");
    auto sun = child<Node::Light>(*root, "sun");
    auto info = child<Node::Locator>(*root, "lighting_info");
    const ::Transform boundPlace = bound->getTransform(Node::SpaceLocal);
    const std::vector<uint8_t> state = stateBytes([&](aostream& out) { root->writeState(out); });
    // 44 bytes match the light's eleven four-byte values: type, four colour parts, intensity,
    // three attenuation factors and two angles.
    const size_t local = 52, light = 44;
    const size_t locator = stateBytes([&](aostream& out) { info->save(out); }).size();
    const size_t camera = stateBytes([&](aostream& out) {
                              child<Node::Camera>(*root, "camera")->save(out);
                          }).size();
    // One byte more than the text: 52 + 1 + 11 = 64.
    const size_t sound = local + 1 + std::strlen("sounds\\horn");
    // The four plain parts of 52 bytes belong to city, district, bound and marker, the nodes with
    // nothing of their own to add.
    EXPECT_EQ(state.size(), 2 * local + (local + light) + locator + camera + sound + local + local);

    // Changes a grandchild and a child after the state was written, so reading it back has
    // something to undo. The same references are checked afterwards, which shows that readState
    // fills the existing nodes and does not build new ones.
    bound->setPosition({1, 2, 3}, Node::SpaceLocal);
    sun->setIntensity(9);
    aimstream in(state.data(), int32_t(state.size()));
    root->readState(in);
    EXPECT_EQ(in.tell(), in.size());
    expectSame(bound->getTransform(Node::SpaceLocal), boundPlace);
    EXPECT_EQ(sun->getIntensity(), 2.0f);
}
