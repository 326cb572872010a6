/*
 * Exercises the node tree: the order of children, link and unlink events, listeners, numbered
 * searches, and how entity steps and saving pass through a parent. Most tests share a six-node
 * fixture whose recorder listens at the root, so what it heard is the trace of each change. The
 * entity step test uses a probe class that writes to one global log instead; it must clear that
 * log before the step it checks, because spawning a probe can write there too.
 */
#include "scene/NodeTestSupport.h"

namespace {

using Base::RCRef;
using Node::ITransform;

std::vector<std::string> probeLog;

// A node that notes the entity steps that reach it.
class ProbeNode : public Node::Transform {
    // Needed with the registration below, so that handles can spawn the probe by its class name.
    BASE_OBJECT(ProbeNode)
public:
    void update(int32_t state) override {
        probeLog.push_back(getName() + " update " + std::to_string(state));
        Node::Transform::update(state);
    }
    // Logs only, while update and realize also run the base class's step.
    void enable() override { probeLog.push_back(getName() + " enable"); }
    void realize() override {
        probeLog.push_back(getName() + " realize");
        Node::Transform::realize();
    }
};

// root
//   a
//     a1 (tag "bound")
//     a2
//   b (name "bound")
//     b1 (name "bound")
class NodeTree : public NodeTest {
protected:
    // The nodes are linked by the member initialisers before this body runs, so the recorder hears
    // none of the links that build the tree.
    NodeTree() {
        a1->setTag("bound");
        recorder->listenTo(*root);
    }

    // The order of these members matters: each node is made under one declared above it. The two
    // nodes named "bound" and the tag "bound" on a1 let searches by name and by tag give different
    // answers.
    RCRef<Node::Transform> root = make("root");
    RCRef<Node::Transform> a = makeUnder(root, "a");
    RCRef<Node::Transform> a1 = makeUnder(a, "a1");
    RCRef<Node::Transform> a2 = makeUnder(a, "a2");
    RCRef<Node::Transform> b = makeUnder(root, "bound");
    RCRef<Node::Transform> b1 = makeUnder(b, "bound");
    RCRef<EventRecorder> recorder{new EventRecorder};
};

std::vector<std::string> childNames(ITransform& node) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < node.getChildCount(); ++i) names.push_back(nameOf(node.getChild(i)));
    return names;
}

}  // namespace

BASE_REGISTER_CLASS(ProbeNode, "TestProbeNode", Node::Transform)

TEST_F(NodeTree, ChildrenKeepTheOrderTheyWereAddedIn) {
    // Made in the reverse order of their linking, so that address order would differ.
    RCRef<Node::Transform> late = make("late");
    RCRef<Node::Transform> early = make("early");
    early->setParent(a2);
    late->setParent(a2);
    EXPECT_EQ(childNames(*a2), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"a", "bound"}));
    EXPECT_EQ(nameOf(early->getParent()), "a2");
    // There are two children, so 2 is the first index past the end; an index outside the range
    // gives null.
    EXPECT_EQ(a2->getChild(2), nullptr);
    EXPECT_EQ(a2->getChild(-1), nullptr);
}

TEST_F(NodeTree, ChangesOfParentAreAnnouncedAtTheNodeThatChangedAndItsAncestors) {
    RCRef<EventRecorder> atA(new EventRecorder);
    atA->listenTo(*a);
    // The cases run in order on one tree, each starting from what the one before left: b1 goes
    // from b to a, then to no parent, then to a1. An event names the parent, then the child, so
    // "unlink bound bound" is b losing b1. The recorder at a misses that one, since b is not below
    // a.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> atRoot, atA;
    } cases[] = {
        {"move from bound to a", [&] { b1->setParent(a); },
         {"root unlink bound bound", "root link a bound"}, {"a link a bound"}},
        {"move to the current parent", [&] { b1->setParent(a); }, {}, {}},
        {"detach", [&] { b1->setParent(nullptr); }, {"root unlink a bound"}, {"a unlink a bound"}},
        {"attach three levels below the root", [&] { b1->setParent(a1); },
         {"root link a1 bound"}, {"a link a1 bound"}},
        {"insert a child already there", [&] { a->insertChild(a1); }, {}, {}},
        {"erase a child that is not there", [&] { a->eraseChild(b); }, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Both logs are emptied so that each case is judged by its own events alone.
        recorder->heard.clear();
        atA->heard.clear();
        test.change();
        EXPECT_EQ(recorder->heard, test.atRoot);
        EXPECT_EQ(atA->heard, test.atA);
    }
    EXPECT_EQ(nameOf(b1->getParent()), "a1");
    EXPECT_EQ(childNames(*a1), std::vector<std::string>{"bound"});
}

// These calls change only the parent's list and return whether it changed. The child's own parent
// link stays as it was: a1 still names a while b lists it. Moving a node properly is setParent's
// job.
TEST_F(NodeTree, InsertAndEraseAnnounceButLeaveTheParentAlone) {
    EXPECT_TRUE(a->eraseChild(a1));
    EXPECT_FALSE(a->eraseChild(a1));
    EXPECT_EQ(nameOf(a1->getParent()), "a");
    EXPECT_TRUE(b->insertChild(a1));
    EXPECT_FALSE(b->insertChild(a1));
    EXPECT_EQ(nameOf(a1->getParent()), "a");
    EXPECT_EQ(recorder->heard,
              (std::vector<std::string>{"root unlink a a1", "root link bound a1"}));
}

TEST_F(NodeTree, TheLastListenerGoneTheNodeHoldsNoRegistryUntilTheNextOne) {
    const Base::ClassInfo* link = Node::EventNodeLink::staticClassInfo();
    // Only the two node events have senders.
    EXPECT_FALSE(root->addListener(Base::Event::staticClassInfo(), recorder->handler()));

    // Removes the fixture's two listeners, the only ones at the root, which leaves it without a
    // registry.
    recorder->stopListening(*root);
    // Without a registry a removal is refused; with one the registry answers.
    EXPECT_FALSE(root->removeListener(link, recorder->handler()));
    RCRef<EventRecorder> other(new EventRecorder);
    EXPECT_TRUE(root->addListener(link, other->handler()));
    // True although this handler was never added for unlink events: the registry exists because of
    // the link listener.
    EXPECT_TRUE(root->removeListener(Node::EventNodeUnlink::staticClassInfo(), other->handler()));
    // The move also unlinks b1 from b, but this recorder listens for links only and so hears one
    // event.
    b1->setParent(a);
    EXPECT_EQ(other->heard, (std::vector<std::string>{"root link a bound"}));
    EXPECT_TRUE(recorder->heard.empty());
    EXPECT_TRUE(root->removeListener(link, other->handler()));
    EXPECT_FALSE(root->removeListener(link, other->handler()));
}

TEST_F(NodeTree, AHandlerMayStopListeningWhileItIsCalled) {
    // Removes its own handler from within the call, so the node has to cope with its listeners
    // changing while it delivers an event.
    struct Quitter : Base::RCObject {
        RCRef<Node::Transform> node;
        int calls = 0;
        void onEvent(Base::RCRef<Base::Event>&) {
            ++calls;
            node->removeListener(Node::EventNodeLink::staticClassInfo(), handler());
        }
        Base::EventHandler handler() { return Base::EventHandler::of<&Quitter::onEvent>(this); }
    };
    RCRef<Quitter> quitter(new Quitter);
    quitter->node = a;
    a->addListener(Node::EventNodeLink::staticClassInfo(), quitter->handler());
    b1->setParent(a);
    // A second link at the same node; the count stays at one because the handler left during the
    // first.
    b->setParent(a);
    EXPECT_EQ(quitter->calls, 1);
    quitter->node.reset();
}

// The position is both input and output: each search resumes after it and sets it to the number of
// the node found, counted from 1 at the start node.
TEST_F(NodeTree, SearchesWalkInPreOrderFromTheNumberTheyAreGiven) {
    // Repeats a search until it returns null, noting each node with its number, so "a1@3" is the
    // third node in the walk.
    auto enumerate = [](const std::function<RCRef<ITransform>(int32_t&)>& next) {
        std::vector<std::string> found;
        int32_t position = 0;
        while (RCRef<ITransform> node = next(position))
            found.push_back(nameOf(node) + "@" + std::to_string(position));
        return found;
    };
    // The last argument limits the levels: -1 is no limit, 1 is the start node alone, 2 adds its
    // children. Nodes below the limit are not counted either, so b is 5 in the full walk but 3
    // with two levels. Numbers are relative to the start node, which makes b 1 when the search
    // begins there.
    struct Case {
        const char* what;
        std::function<RCRef<ITransform>(int32_t&)> next;
        std::vector<std::string> found;
    } cases[] = {
        {"every node",
         [&](int32_t& p) { return root->findNext(p, -1); },
         {"root@1", "a@2", "a1@3", "a2@4", "bound@5", "bound@6"}},
        {"two levels",
         [&](int32_t& p) { return root->findNext(p, 2); },
         {"root@1", "a@2", "bound@3"}},
        {"by name",
         [&](int32_t& p) { return root->findNextByName(p, "bound", -1); },
         {"bound@5", "bound@6"}},
        {"by name, from a subtree",
         [&](int32_t& p) { return b->findNextByName(p, "bound", -1); },
         {"bound@1", "bound@2"}},
        {"by tag", [&](int32_t& p) { return root->findNextByTag(p, "bound", -1); }, {"a1@3"}},
        {"by tag, the start node only",
         [&](int32_t& p) { return a1->findNextByTag(p, "bound", 1); },
         {"a1@1"}},
        {"by tag, depth 1 elsewhere",
         [&](int32_t& p) { return a->findNextByTag(p, "bound", 1); },
         {}},
        {"a name that is only a prefix",
         [&](int32_t& p) { return root->findNextByName(p, "boun", -1); },
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(enumerate(test.next), test.found);
        // A second enumeration starts again from the first match.
        EXPECT_EQ(enumerate(test.next), test.found);
    }
}

TEST_F(NodeTest, UpdateStartsTheChildrensPendingStatesExceptAfterARestore) {
    RCRef<Node::Transform> root = make("root");
    std::vector<RCRef<HEntity>> children;
    for (const char* name : {"first", "second"}) {
        // Activated without its pending state applied, as a scene record's children are.
        children.push_back(HEntity::spawnLike(Base::Name("TestProbeNode"), root.get(), 1));
        ITransform* child = Node::nodeOf(children.back().get());
        child->setName(name);
        child->setParent(root);
    }
    // Drops whatever spawning the children has logged.
    probeLog.clear();
    // A restore leaves the children alone: they log nothing and their Fresh state is still
    // pending.
    root->update(Entity::Restored);
    EXPECT_TRUE(probeLog.empty());
    EXPECT_EQ(children[0]->pendingState(), Entity::Fresh);

    // Each child takes its pending state and is enabled before the next one begins. Afterwards
    // nothing is pending and both handles are running.
    root->update(Entity::Fresh);
    EXPECT_EQ(probeLog, (std::vector<std::string>{"first update 1", "first enable",
                                                  "second update 1", "second enable"}));
    for (const RCRef<HEntity>& child : children) {
        EXPECT_EQ(child->pendingState(), 0);
        EXPECT_TRUE(child->has(HEntity::running));
    }

    probeLog.clear();
    // Realizing the parent reaches the children in the order they were added; root is a plain
    // transform and logs nothing itself.
    root->realize();
    EXPECT_EQ(probeLog, (std::vector<std::string>{"first realize", "second realize"}));
}

// Destroying a node cuts its links both ways, to its children and to its own parent, without the
// events that setParent would send.
TEST_F(NodeTree, DestroyDetachesTheChildrenAndDropsTheListeners) {
    RCRef<ITransform> kept = a1;
    a->destroy();
    EXPECT_EQ(a->getChildCount(), 0);
    EXPECT_EQ(a1->getParent(), nullptr);
    EXPECT_EQ(a2->getParent(), nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
    // Nothing was announced.
    EXPECT_TRUE(recorder->heard.empty());
    root->destroy();
    // Refused because the root's registry went with its listeners.
    EXPECT_FALSE(root->removeListener(Node::EventNodeLink::staticClassInfo(), recorder->handler()));
}

TEST_F(NodeTest, ANodeWithManyChildrenComesBackFromItsSavedBlockWithThemAll) {
    RCRef<Node::Transform> root = make("root");
    for (int i = 0; i < 30; ++i) makeUnder(root, "child" + std::to_string(i));
    // The root was made first, so its handle is at the front.
    RCRef<HEntity> handle = handles.front();
    // Gives up the test's own reference, leaving the node to its handle before that is
    // deactivated.
    root = nullptr;

    // No longer wanted and then inactive, the handle puts the node into a saved block; the same
    // two calls reversed bring it back.
    handle->setWanted(false);
    handle->setActive(0);
    ASSERT_TRUE(handle->hasSavedBlock());
    handle->setWanted(true);
    handle->setActive(1);

    auto restored = Base::dynamicRefCast<Node::Transform>(handle->getEntity());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->getChildCount(), 30);
    // The last index still holds the last child made, so the order has survived along with the
    // count.
    EXPECT_EQ(nameOf(restored->getChild(29)), "child29");
}
