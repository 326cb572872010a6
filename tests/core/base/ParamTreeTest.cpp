/*
 * Checks reading a ParamTree from the bytes the tree writer makes, and how the reader deals with
 * damaged bytes. A ParamTreeEntry describes the wanted tree, is turned into bytes and read back,
 * and the result is compared with the description. Nodes and values lie in two flat arrays, and a
 * node's link says where its children or values start. The corrupt cases overwrite single fields
 * at fixed offsets, so smallTree() and those offsets must change together.
 */
#include "core/base/Errors.h"
#include "core/base/ParamTree.h"
#include "core/base/Streams.h"
#include "formats/ParamTreeWriter.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Base::Variant;
using Base::VariantList;
using Bytes = std::vector<uint8_t>;

using Base::floatValue;
using Base::intValue;

namespace {

Bytes treeBytes(const ParamTreeEntry& root) {
    return encodedBytes([&](aostream& out) { writeParamTree(out, root); });
}

void readTree(ParamTree& tree, const Bytes& bytes, const ParamTree::Converter& converter = nullptr) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    tree.read(in, converter);
    // The reader must use up the data exactly; stopping early would mean that it and the writer
    // disagree on the layout.
    EXPECT_EQ(in.tell(), in.size());
}

// Checks that the tree holds what the entry describes, node for node and value for value.
void expectSameTree(const ParamTree& tree, const ParamTree::Node& node, const ParamTreeEntry& entry) {
    SCOPED_TRACE(entry.name);
    EXPECT_STREQ(node.name.c_str(), entry.name.c_str());
    // A fatal check, since the kind decides whether the link leads to values or to children. It
    // leaves just this call, so the comparison of sibling nodes goes on.
    ASSERT_EQ(node.isSubtree(), entry.subtree);
    if (!entry.subtree) {
        auto values = tree.values(node);
        ASSERT_EQ(values.size(), entry.values.size());
        for (size_t i = 0; i < values.size(); ++i) EXPECT_TRUE(values[i].equals(entry.values[i]));
        return;
    }
    auto children = tree.children(node);
    ASSERT_EQ(children.size(), entry.children.size());
    for (size_t i = 0; i < children.size(); ++i) expectSameTree(tree, children[i], entry.children[i]);
}

// The layout the corrupt cases patch: the root is nameless, so its flags are at byte 9 and the
// first child record starts at byte 13 with "Mass" (flags at 18, its float value's tag at 22);
// "Gears" follows at 27 and "Wheel" at 52, with its flags at 58.
ParamTreeEntry smallTree() {
    return ParamTreeEntry::group(
        "", {ParamTreeEntry::param("Mass", {floatValue(1200)}),
             ParamTreeEntry::param("Gears", {floatValue(-3), floatValue(0), floatValue(3.5f)}),
             ParamTreeEntry::group("Wheel", {ParamTreeEntry::param("Radius", {floatValue(0.3f)})})});
}

// Copies byte by byte because offsets such as 9 and 18 are not aligned for a 32-bit write.
void patchUInt32(Bytes& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

}  // namespace

TEST(ParamTree, RoundTripThroughTheWriterKeepsEveryNodeAndValue) {
    ParamTreeEntry root = ParamTreeEntry::group(
        "phys",
        {ParamTreeEntry::param("Mass", {floatValue(1200)}),
         ParamTreeEntry::param("Material", {Base::nameValue("steel")}),
         ParamTreeEntry::group("Chassis",
                               {ParamTreeEntry::param("Inertia", {floatValue(1), floatValue(2),
                                                                  floatValue(3)}),
                                ParamTreeEntry::group("Susp", {ParamTreeEntry::param("Spring", {intValue(7)})}),
                                ParamTreeEntry::group("Empty", {})}),
         ParamTreeEntry::param("NoValues", {}),
         ParamTreeEntry::group("Engine", {ParamTreeEntry::param("Torque", {floatValue(250)})})});
    ParamTree tree;
    readTree(tree, treeBytes(root));
    expectSameTree(tree, tree.root(), root);
    // The root, its five children, three under "Chassis", "Spring" and "Torque" make 11; the empty
    // group and the parameter without values count as nodes too.
    EXPECT_EQ(tree.nodes().size(), 11u);
    EXPECT_EQ(tree.allValues().size(), 7u);
}

TEST(ParamTree, SubtreeChildrenFollowAllOfTheirParentsChildren) {
    ParamTree tree;
    readTree(tree, treeBytes(smallTree()));
    std::vector<std::string> names;
    // Walks the flat array in storage order: "Radius" comes last because the root's three children
    // are stored together before any child of "Wheel".
    for (const ParamTree::Node& node : tree.nodes()) names.push_back(node.name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"", "Mass", "Gears", "Wheel", "Radius"}));
    EXPECT_EQ(tree.root().count(), 3u);
    EXPECT_EQ(tree.nodes()[3].link, 4u);  // "Wheel" starts its children at "Radius"
    EXPECT_EQ(tree.nodes()[4].link, 4u);  // "Radius" starts its values after Mass's 1 and Gears's 3
}

TEST(ParamTree, ConverterRewritesFlaggedNodesAndDropsTheOnesLeftEmpty) {
    ParamTreeEntry renamed = ParamTreeEntry::param("Texture", {intValue(3), intValue(4)});
    renamed.convert = true;
    ParamTreeEntry dropped = ParamTreeEntry::param("Gone", {intValue(0)});
    dropped.convert = true;
    ParamTreeEntry root = ParamTreeEntry::group(
        "mat", {ParamTreeEntry::param("Friction", {floatValue(0.8f)}), renamed, dropped,
                ParamTreeEntry::param("Bounce", {floatValue(0.1f)})});

    int calls = 0;
    // Gets the name and values of a flagged node by reference and may change both. Leaving the
    // values empty drops the node, as for "Gone"; otherwise 3 and 4 become the single value 3 * 10
    // + 4 = 34.
    auto converter = [&](Base::Name& name, VariantList& values) {
        ++calls;
        if (values.front().asInt() == 0) {
            values.clear();
            return;
        }
        name = Base::Name("TextureRef");
        values = {intValue(values[0].asInt() * 10 + values[1].asInt())};
    };
    ParamTree tree;
    readTree(tree, treeBytes(root), converter);
    EXPECT_EQ(calls, 2);
    auto children = tree.children(tree.root());
    ASSERT_EQ(children.size(), 3u);
    EXPECT_STREQ(children[1].name.c_str(), "TextureRef");
    ASSERT_EQ(children[1].count(), 1u);
    EXPECT_EQ(tree.values(children[1])[0].asInt(), 34);
    EXPECT_STREQ(children[2].name.c_str(), "Bounce");
    // "Bounce" follows both a shortened and a dropped node, so its value is found only if links
    // count the values kept, not those read.
    EXPECT_FLOAT_EQ(tree.values(children[2])[0].asFloat(), 0.1f);

    // Without a converter the flagged nodes are kept just as written.
    ParamTree unconverted;
    readTree(unconverted, treeBytes(root));
    expectSameTree(unconverted, unconverted.root(), root);
}

TEST(ParamTree, CorruptTreesAreRejectedWithAClearMessage) {
    const Bytes good = treeBytes(smallTree());
    struct CorruptCase {
        const char* what;
        std::function<void(Bytes&)> patch;
        const char* message;
    };
    // The tree has 5 nodes and 5 values, so headers of 4 and 2 are too small. In the last case the
    // float 1200, stored as 00 00 96 44, is read as a record: the first zero is an empty name, and
    // the other three bytes with the "G" of "Gears" form a huge count.
    const CorruptCase cases[] = {
        {"node count below the nodes held", [](Bytes& b) { patchUInt32(b, 0, 4); },
         "more than the 4 nodes its header gives"},
        {"value count below the values held", [](Bytes& b) { patchUInt32(b, 4, 2); },
         "more than the 2 values its header gives"},
        {"root child count past the data",
         [](Bytes& b) { patchUInt32(b, 9, ParamTree::Subtree | 0x0FFFFFFF); },
         "Bad count of parameter tree nodes"},
        {"value count past the data", [](Bytes& b) { patchUInt32(b, 18, 0x0FFFFFFF); },
         "Bad count of parameter values"},
        {"subtree child count past the data",
         [](Bytes& b) { patchUInt32(b, 58, ParamTree::Subtree | 40); },
         "Bad count of parameter tree nodes"},
        // A tag of no value kind has no payload: the float's bytes are read as the next record.
        {"tag of no value kind", [](Bytes& b) { b[22] = 200; }, "Bad count of parameter values"},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        c.patch(bytes);
        aimstream in(bytes.data(), int32_t(bytes.size()));
        ParamTree tree;
        try {
            tree.read(in);
            ADD_FAILURE() << "no error";
        } catch (const Base::Errors::Simple& error) {
            // rfind() from position 0 can match only at the start, so this tests for the prefix.
            EXPECT_EQ(error.message().rfind("Bad parameter tree: ", 0), 0u) << error.message();
            EXPECT_NE(error.message().find(c.message), std::string::npos) << error.message();
        }
        EXPECT_TRUE(tree.empty());
    }
}

TEST(ParamTree, EveryTruncationIsRejectedAndLeavesTheTreeEmpty) {
    const Bytes good = treeBytes(smallTree());
    ParamTree tree;
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        // Refilled before each attempt, so the tree is empty afterwards only if the failed read
        // cleared it. root() must still give a usable node then, one with no children.
        readTree(tree, good);
        aimstream in(good.data(), int32_t(length));
        EXPECT_THROW(tree.read(in), Base::Errors::Simple);
        EXPECT_TRUE(tree.empty());
        EXPECT_EQ(tree.children(tree.root()).size(), 0u);
    }
}
