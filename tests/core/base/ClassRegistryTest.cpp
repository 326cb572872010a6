/*
 * Registers four small classes and checks how the registry creates them by name, orders them,
 * walks their base chains and reaches their methods, properties and statics. bindScript fills a
 * class's script tables, BASE_REGISTER_CLASS links it to its base, and a lookup starts at the
 * object's own class and goes on to the base when nothing is found. The initialize functions write
 * to the shared staticCalls, so the test that reads it clears it first.
 */
#include "core/base/ClassInfo.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Base::ClassInfo;
using Base::ClassRegistry;
using Base::Name;
using Base::Variant;
using Base::VariantList;

namespace {

std::vector<std::string> staticCalls;

class RegistryTestRoot : public Base::Object {
    BASE_OBJECT(RegistryTestRoot)
public:
    static void bindScript(Base::ClassBinder<RegistryTestRoot>& bind) {
        bind.method<&RegistryTestRoot::describe>("describe");
        bind.method<&RegistryTestRoot::add>("add");
        bind.staticMethod<&RegistryTestRoot::initialize>("initialize");
        bind.property<&RegistryTestRoot::setSpeed, &RegistryTestRoot::getSpeed>("speed");
    }

    void describe(VariantList*, Variant* result) { result->setString(std::string("root")); }
    void add(VariantList* arguments, Variant* result) {
        result->setInt((*arguments)[0].asInt() + (*arguments)[1].asInt());
    }
    static void initialize() { staticCalls.push_back("root"); }
    void setSpeed(const Variant& value) { speed = value.asFloat(); }
    void getSpeed(Variant& result) const { result.setFloat(speed); }

    float speed = 0;
};

class RegistryTestDerived : public RegistryTestRoot {
    BASE_OBJECT(RegistryTestDerived)
public:
    static void bindScript(Base::ClassBinder<RegistryTestDerived>& bind) {
        bind.method<&RegistryTestDerived::describe>("describe");
        bind.method<&RegistryTestDerived::initialize>("initialize");  // a member, not a static
    }
    void describe(VariantList*, Variant* result) { result->setString(std::string("derived")); }
    void initialize(VariantList*, Variant*) { staticCalls.push_back("member"); }
};

// Declares nothing of its own: lookups walk on to the root.
class RegistryTestLeaf : public RegistryTestRoot {
    BASE_OBJECT(RegistryTestLeaf)
};

class RegistryTestAbstract : public Base::Object {
    BASE_OBJECT(RegistryTestAbstract)
public:
    // Keeps the class abstract, so the registry can describe it but has no way to make an
    // instance.
    virtual void pure() = 0;
};

}  // namespace

// The third argument names the base class, void for none; it is the link isKindOf and the lookups
// follow.
BASE_REGISTER_CLASS(RegistryTestRoot, "RegistryTestRoot", void)
BASE_REGISTER_CLASS(RegistryTestDerived, "RegistryTestDerived", RegistryTestRoot)
BASE_REGISTER_CLASS(RegistryTestLeaf, "RegistryTestLeaf", RegistryTestRoot)
BASE_REGISTER_CLASS(RegistryTestAbstract, "RegistryTestAbstract", void)

TEST(ClassRegistry, CreatesRegisteredClassesByName) {
    const ClassInfo* info = ClassRegistry::instance().find(Name("RegistryTestDerived"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->size(), int32_t(sizeof(RegistryTestDerived)));
    Base::RCRef<Base::Object> object = info->createInstance();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getClassInfo(), RegistryTestDerived::staticClassInfo());
    EXPECT_EQ(object->refCount(), 1);
    // The class does not override clone, and the inherited one yields null.
    EXPECT_FALSE(object->clone());

    EXPECT_EQ(ClassRegistry::instance().find(Name("RegistryTestNoSuchClass")), nullptr);
    EXPECT_FALSE(RegistryTestAbstract::staticClassInfo()->createInstance());
}

// Compares the names' ids, not their text; the strict comparison also rules out two classes with
// one name.
TEST(ClassRegistry, IsSortedByNameIdentity) {
    const auto& classes = ClassRegistry::instance().classes();
    for (size_t i = 1; i < classes.size(); ++i)
        EXPECT_LT(classes[i - 1]->name().id(), classes[i]->name().id());
}

TEST(ClassRegistry, KindOfFollowsTheBaseChain) {
    const ClassInfo* root = RegistryTestRoot::staticClassInfo();
    const ClassInfo* derived = RegistryTestDerived::staticClassInfo();
    // Null is accepted as a base, like the end of the chain that a void base leaves.
    EXPECT_TRUE(derived->isKindOf(nullptr));
    EXPECT_TRUE(derived->isKindOf(derived));
    EXPECT_TRUE(derived->isKindOf(root));
    EXPECT_FALSE(root->isKindOf(derived));
    EXPECT_FALSE(derived->isKindOf(RegistryTestAbstract::staticClassInfo()));
}

TEST(ClassRegistry, DerivedMethodHidesTheBasesAndLookupsWalkTheBases) {
    Variant result;
    RegistryTestDerived derived;
    derived.callMethod(Name("describe"), nullptr, &result);
    EXPECT_STREQ(result.asText(), "derived");

    RegistryTestLeaf leaf;
    // The leaf's own table is empty, so the answer "root" below must have come from its base.
    EXPECT_TRUE(RegistryTestLeaf::staticClassInfo()->methods().empty());
    leaf.callMethod(Name("describe"), nullptr, &result);
    EXPECT_STREQ(result.asText(), "root");

    VariantList arguments(2);
    arguments[0].setInt(2);
    arguments[1].setInt(40);
    leaf.callMethod(Name("add"), &arguments, &result);
    EXPECT_EQ(result.asInt(), 42);

    // An unknown method throws, unlike an unknown class or property, which gives a null pointer.
    EXPECT_THROW(leaf.callMethod(Name("noSuchMethod"), nullptr, &result), Base::Errors::Simple);
}

TEST(ClassRegistry, PropertiesAreFoundThroughBaseClasses) {
    RegistryTestLeaf leaf;
    const Base::PropertyInfo* speed = leaf.getClassInfo()->findProperty(Name("speed"));
    ASSERT_NE(speed, nullptr);
    // The property record names the class that declared it, here the root and not the leaf it was
    // looked up through.
    EXPECT_EQ(speed->owner, RegistryTestRoot::staticClassInfo());
    Variant value;
    value.setFloat(16.7f);
    leaf.setProperty(*speed, value);
    Variant read;
    leaf.getProperty(*speed, read);
    // Stored and read as float throughout, so exact equality holds even for 16.7, which has no
    // exact binary form.
    EXPECT_EQ(read.asFloat(), 16.7f);
    EXPECT_EQ(leaf.getClassInfo()->findProperty(Name("noSuchProperty")), nullptr);
}

TEST(ClassRegistry, InitializeRunsStaticsInStoredOrderIncludingInheritedOnes) {
    staticCalls.clear();
    ClassRegistry::instance().callStaticMethods("initialize");
    // The root and the leaf (which inherits the static) each call it; the derived class's member
    // of the same name hides the static and is never called.
    std::vector<std::string> expected;
    // The expected list follows the registry's own order, which depends on name ids, and both
    // entries read "root" since the leaf runs the inherited static.
    for (const ClassInfo* info : ClassRegistry::instance().classes()) {
        if (info == RegistryTestRoot::staticClassInfo() || info == RegistryTestLeaf::staticClassInfo())
            expected.push_back("root");
    }
    EXPECT_EQ(staticCalls, expected);
    // Fails if either class were absent from the registry, when two equally short lists would
    // still match.
    EXPECT_EQ(expected.size(), 2u);
}
