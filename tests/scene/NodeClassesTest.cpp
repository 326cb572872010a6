/*
 * Looks up node and event classes by name in the class registry and checks each one's direct base,
 * whether it can be instantiated, and that it lists no methods. The table pairs abstract classes
 * with the concrete ones made from them.
 */
#include "core/base/ClassRegistry.h"
#include "render/ITransform.h"

#include <gtest/gtest.h>

TEST(NodeClasses, AreRegisteredWithTheirBasesAndOnlyTheConcreteOnesCanBeMade) {
    struct Case {
        const char* name;
        const char* base;
        bool made;
    } cases[] = {
        {"Node::ITransform", "Entity", false},
        {"Transform", "Node::ITransform", true},
        {"Node::ILight", "Node::ITransform", false},
        {"Light", "Node::ILight", true},
        {"Node::ILocator", "Node::ITransform", false},
        {"Locator", "Node::ILocator", true},
        {"Node::ICamera", "Node::ITransform", false},
        {"Camera", "Node::ICamera", true},
        {"Node::ISound", "Node::ITransform", false},
        {"Sound", "Node::ISound", true},
        {"EventNode", "Event", false},
        {"EventNodeLink", "EventNode", true},
        {"EventNodeUnlink", "EventNode", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Base::Name(test.name));
        // These two checks end the test on a null, since the lines after them dereference both
        // pointers.
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->getBase(), nullptr);
        EXPECT_STREQ(info->getBase()->name().c_str(), test.base);
        EXPECT_EQ(bool(info->createInstance()), test.made);
        EXPECT_TRUE(info->methods().empty());
    }
    const Base::ClassInfo* light = Base::ClassRegistry::instance().find(Base::Name("Light"));
    // The kind test follows the chain past the direct base: Light, then Node::ILight, then
    // Node::ITransform.
    EXPECT_TRUE(light->isKindOf(Node::ITransform::staticClassInfo()));
}
