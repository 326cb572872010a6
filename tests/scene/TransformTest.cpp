/*
 * Checks how scene nodes combine local and world transforms, merge bounding boxes and change flag
 * bits. Expected matrices are multiplied out separately by composed, from a node's own local
 * transform up to the root's. They are compared through expectNear, while expectSame is used where
 * the stored bits themselves must come back. Tests on parents and children share the three linked
 * nodes of TransformChain; the bounds and flag tests build their own trees.
 */
#include "core/base/MathTestHelpers.h"
#include "scene/NodeTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

using Node::SpaceLocal;
using Node::SpaceParent;
using Node::SpaceWorld;

// A node with a box of its own, placed as a mesh places its geometry's box.
class BoxNode : public Node::Transform {
    BASE_OBJECT(BoxNode)
public:
    // The box measures 2 x 4 x 6 around the node's origin. Parent space places it with the local
    // transform and world space with the world transform; other values of space get it unplaced.
    void getBounds(Extents& out, int32_t space, bool) override {
        const Vector3 half{1, 2, 3};
        if (space == SpaceWorld)
            out = Extents::fromTransformedBox(half, getTransform(SpaceWorld));
        else if (space == SpaceParent)
            out = Extents::fromTransformedBox(half, getTransform(SpaceLocal));
        else
            out = Extents::fromMinMax(-half, half);
    }
};

// Multiplies from left to right, so the transform listed first is applied first: {localB, localA}
// gives B * A, with the parent last. The product starts from a default-constructed Matrix4, which
// has to be the identity for this to hold.
Matrix4 composed(std::initializer_list<::Transform> firstToLast) {
    Matrix4 result;
    for (const ::Transform& t : firstToLast) result = result * t.toMatrix4();
    return result;
}

void expectNear(const ::Transform& actual, const Matrix4& expected, float tolerance = 1e-4f) {
    Matrix4 m = actual.toMatrix4();
    // Covers four rows of three columns: row 3 holds the translation in this layout, and the
    // fourth column is not compared.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], expected.m[i][j], tolerance) << "element " << i << j;
}

// Compares bytes without tolerance, so even 0.0 and -0.0 count as different. The flags must agree
// too: two transforms with equal numbers but different flags fail.
void expectSame(const ::Transform& actual, const ::Transform& expected) {
    EXPECT_EQ(std::memcmp(&actual.matrix, &expected.matrix, sizeof(Matrix3)), 0);
    EXPECT_EQ(std::memcmp(&actual.translation, &expected.translation, sizeof(Vector3)), 0);
    EXPECT_EQ(actual.flags, expected.flags);
}

// A rotated, scaled chain of three levels under a root that is moved as a whole.
class TransformChain : public NodeTest {
protected:
    TransformChain() {
        a->setTransform(localA, SpaceLocal);
        b->setTransform(localB, SpaceLocal);
        c->setTransform(localC, SpaceLocal);
        // Linking comes after the local transforms are set, so the tests rely on setParent leaving
        // a node's local transform as it was.
        b->setParent(a);
        c->setParent(b);
    }

    // The rotations and the uneven scale in localB keep the products from commuting, so a chain
    // multiplied in the wrong order would not match.
    const ::Transform localA = placement({2, 2, 2}, {0.3f, -0.7f, 0.2f}, {10, -4, 3});
    const ::Transform localB = placement({1, 3, 0.5f}, {-0.4f, 1.1f, 0.6f}, {-2, 5, 1});
    const ::Transform localC = placement({1, 1, 1}, {0.9f, 0.1f, -1.3f}, {4, 0.5f, -6});
    Base::RCRef<Node::Transform> a = make("a");
    Base::RCRef<Node::Transform> b = make("b");
    Base::RCRef<Node::Transform> c = make("c");
};

}  // namespace

BASE_REGISTER_CLASS(BoxNode, "TestBoxNode", Node::Transform)

TEST_F(TransformChain, WorldTransformsComposeLocalsFromTheNodeUpToTheRoot) {
    // Nothing is multiplied into a root's local transform, so no rounding is allowed for here. The
    // deeper levels get the default tolerance of 1e-4.
    expectNear(a->getTransform(SpaceWorld), composed({localA}), 0);
    expectNear(b->getTransform(SpaceWorld), composed({localB, localA}));
    expectNear(c->getTransform(SpaceWorld), composed({localC, localB, localA}));
    expectNear(c->getPosition(SpaceWorld), c->getTransform(SpaceWorld).translation, 0);
    expectNear(c->getPosition(SpaceLocal), localC.translation, 0);
    expectSame(c->getTransform(SpaceLocal), localC);
}

TEST_F(TransformChain, MovingAParentMovesEveryDescendantAtItsNextQuery) {
    // Called for its effect, not its result: c works out a world transform before a moves, so a
    // stale stored one would show in the comparison below.
    c->getTransform(SpaceWorld);
    const ::Transform movedA = placement({1, 1, 1}, {0, 2.0f, 0}, {-30, 7, 2});
    a->setTransform(movedA, SpaceLocal);
    expectNear(c->getTransform(SpaceWorld), composed({localC, localB, movedA}));

    b->setPosition({1, 2, 3}, SpaceLocal);
    ::Transform movedB = localB;
    movedB.translation = {1, 2, 3};
    expectNear(c->getTransform(SpaceWorld), composed({localC, movedB, movedA}));
    // Only the Translated bit is looked at; other flags are free to differ.
    EXPECT_EQ(b->getTransform(SpaceLocal).flags & ::Transform::Translated, ::Transform::Translated);

    // The eager form recomputes the subtree from a given parent world.
    const ::Transform elsewhere = placement({1, 1, 1}, {}, {100, 0, 0});
    // The given transform stands in for a's world transform, so the expected product ends with
    // elsewhere and leaves movedA out, although a is still the parent of b.
    b->updateWorld(elsewhere);
    expectNear(c->getTransform(SpaceWorld), composed({localC, movedB, elsewhere}));
}

TEST_F(TransformChain, WorldSettersGiveBackWhatWasSetUntilSomethingMoves) {
    const ::Transform wanted = placement({1.5f, 0.5f, 2}, {0.2f, 0.4f, -0.8f}, {7, 8, 9});
    c->setTransform(wanted, SpaceWorld);
    // Bit for bit: a world transform recomputed from the derived local one could differ by
    // rounding and would fail here.
    expectSame(c->getTransform(SpaceWorld), wanted);
    // The local transform is the given one seen from the parent.
    expectNear(c->getTransform(SpaceLocal),
               composed({wanted, b->getTransform(SpaceWorld).inverse()}));

    b->setPosition({-5, 2, 0}, SpaceWorld);
    expectNear(b->getPosition(SpaceWorld), {-5, 2, 0}, 1e-4f);
    expectNear(b->getTransform(SpaceWorld),
               composed({b->getTransform(SpaceLocal), localA}));
    // The child followed its parent.
    expectNear(c->getTransform(SpaceWorld),
               composed({c->getTransform(SpaceLocal), b->getTransform(SpaceLocal), localA}));
}

TEST_F(NodeTest, ANodeWithoutParentHasItsLocalTransformAsWorld) {
    Base::RCRef<Node::Transform> lone = make("lone");
    const ::Transform t = placement({2, 1, 1}, {0.5f, 0, 0}, {1, 2, 3});
    lone->setTransform(t, SpaceLocal);
    expectSame(lone->getTransform(SpaceWorld), t);
    // The same holds in the other direction. With no parent to take out, a world position becomes
    // the local one unchanged, hence the tolerance of 0.
    lone->setPosition({4, 5, 6}, SpaceWorld);
    expectNear(lone->getPosition(SpaceLocal), {4, 5, 6}, 0);
}

TEST_F(TransformChain, OtherSpacesAnswerIdentityOrZeroAndChangeNothing) {
    for (int32_t space : {2, 3, -1}) {
        SCOPED_TRACE(space);
        expectSame(c->getTransform(space), ::Transform::identity);
        expectNear(c->getPosition(space), Vector3::zero, 0);
        // The setters must ignore such a space. If one fell through to a known space, the 50s or
        // 60s would show up in the two comparisons that follow.
        c->setTransform(placement({1, 1, 1}, {}, {50, 50, 50}), space);
        c->setPosition({60, 60, 60}, space);
        expectSame(c->getTransform(SpaceLocal), localC);
        expectNear(c->getTransform(SpaceWorld), composed({localC, localB, localA}));
    }
}

TEST_F(NodeTest, BoundsMergeTheChildrensBoxesInEachSpace) {
    Base::RCRef<Node::Transform> root = make("root");
    Base::RCRef<Node::Transform> group = makeUnder(root, "group");
    Base::RCRef<Node::Transform> first = makeUnder(group, "first", "TestBoxNode");
    Base::RCRef<Node::Transform> second = makeUnder(group, "second", "TestBoxNode");
    makeUnder(group, "empty");  // a plain node has no box of its own
    root->setPosition({0, 0, 50}, SpaceLocal);
    group->setTransform(placement({1, 1, 1}, {0, 0.3f, 0}, {1, 0, 0}), SpaceLocal);
    first->setPosition({5, 0, 0}, SpaceLocal);
    // Scaling doubles the half extents to 2, 4, 6, and the quarter turn about y swaps x and z to
    // 6, 4, 2. Around (-4, 1, 0) the box then spans x from -10 to 2.
    second->setTransform(placement({2, 2, 2}, {0, 1.5707964f, 0}, {-4, 1, 0}), SpaceLocal);

    // In the group's space: x from -4 - 6 to 5 + 1, y from 1 - 4 to 2, z from -3 to 3.
    Extents own;
    group->getBounds(own, SpaceLocal, true);
    // Half extents and centre follow from the merged ranges: x from -10 to 6 gives 8 around -2, y
    // from -3 to 5 gives 4 around 1, and z from -3 to 3 gives 3 around 0.
    expectNear(own.halfExtents, {8, 4, 3}, 1e-4f);
    expectNear(own.transform.translation, {-2, 1, 0}, 1e-4f);
    // The merged box is aligned with the group's own axes, so its matrix is exactly the identity
    // and Translated is the one flag set.
    expectNear(own.transform.matrix, Matrix3::identity, 0);
    EXPECT_EQ(own.transform.flags, ::Transform::Translated);

    // In the other spaces the box is not fitted anew. Its half extents carry over, since the group
    // has scale 1, and its transform is multiplied by the group's local or world one.
    for (int32_t space : {SpaceParent, SpaceWorld}) {
        SCOPED_TRACE(space);
        Extents placed;
        group->getBounds(placed, space, true);
        expectNear(placed.halfExtents, own.halfExtents, 1e-4f);
        expectNear(
            placed.transform,
            composed({own.transform, space == SpaceWorld ? group->getTransform(SpaceWorld)
                                                         : group->getTransform(SpaceLocal)}));
    }

    Extents none;
    // With false as the last argument the children are left out. The group has no box of its own,
    // so what remains is a zero box at identity, even in world space.
    group->getBounds(none, SpaceWorld, false);
    expectNear(none.halfExtents, Vector3::zero, 0);
    expectSame(none.transform, ::Transform::identity);
}

TEST_F(NodeTest, FlagsChangeUnderTheirMaskOnTheNodeOrItsWholeSubtree) {
    // The field top is the word expected on the node that is changed, below the one expected on
    // both its descendants.
    struct Case {
        uint32_t bits, mask;
        bool recursive;
        uint32_t top, below;
    } cases[] = {
        {0, Node::FlagDrawn, true, 0x16, 0x06},     // hiding a subtree
        {0, Node::FlagDrawn, false, 0x16, 0x07},    // hiding the node alone
        {0x40, 0x40, true, 0x57, 0x47},             // other bits are carried
        {0x3, 0xffffffff, true, 0x03, 0x03},        // a full mask writes the whole word
    };
    for (const Case& test : cases) {
        Base::RCRef<Node::Transform> top = make("top");
        Base::RCRef<Node::Transform> middle = makeUnder(top, "middle");
        Base::RCRef<Node::Transform> leaf = makeUnder(middle, "leaf");
        // Bit 0x10 is set on top alone, so copying the parent's word down, instead of masking each
        // node's own, would give wrong values below.
        top->setFlags(0x17, 0xffffffff, false);
        middle->setFlags(0x07, 0xffffffff, true);
        // The new word is the old one outside the mask and bits inside it. With 0x40 under mask
        // 0x40, 0x17 becomes 0x57 on top and 0x07 becomes 0x47 below.
        top->setFlags(test.bits, test.mask, test.recursive);
        EXPECT_EQ(top->getFlags(), test.top);
        EXPECT_EQ(middle->getFlags(), test.below);
        EXPECT_EQ(leaf->getFlags(), test.below);
    }
}
