#pragma once

#include "core/base/Name.h"
#include "core/base/Object.h"
#include "core/base/RCObject.h"
#include "core/base/Variant.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace Base {

class ClassInfo;

using MemberMethodCall = void (*)(Object& object, VariantList* arguments, Variant* result);
using StaticMethodCall = void (*)();
using PropertySetter = void (*)(Object& object, const Variant& value);
using PropertyGetter = void (*)(Object& object, Variant& result);

enum class MethodKind : int32_t { Member = 0, Static = 1 };

struct MethodInfo {
    Name name;
    const ClassInfo* owner;
    MethodKind kind;
    MemberMethodCall member;      // set for member methods
    StaticMethodCall staticCall;  // set for static methods
};

struct PropertyInfo {
    Name name;
    const ClassInfo* owner;
    PropertySetter setter;
    PropertyGetter getter;
};

template <class X>
class ClassBinder;

// Static descriptor of a registered class. Method and property lists are sorted by the identity
// of their names and searched by binary search, then through the base classes, so a member
// declared again in a derived class hides the base's one.
class ClassInfo {
public:
    using Factory = RCRef<Object> (*)();
    using Binder = void (*)(ClassInfo& info);

    // Binds the members and inserts the descriptor into the registry.
    ClassInfo(const char* name, int32_t size, const ClassInfo* base, Factory factory, Binder bind);
    ~ClassInfo();
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    const Name& name() const { return name_; }
    int32_t size() const { return size_; }
    const ClassInfo* getBase() const { return base_; }
    const std::vector<MethodInfo>& methods() const { return methods_; }
    const std::vector<PropertyInfo>& properties() const { return properties_; }

    // True when other is null, this class, or one of its bases.
    bool isKindOf(const ClassInfo* other) const;
    const MethodInfo* findMethod(const Name& name) const;
    const PropertyInfo* findProperty(const Name& name) const;
    // Null for abstract classes.
    RCRef<Object> createInstance() const { return factory_(); }

    static RCRef<Object> nullFactory() { return nullptr; }

    template <class X>
    static Factory factoryOf() {
        if constexpr (!std::is_abstract_v<X> && std::is_default_constructible_v<X>)
            return [] { return RCRef<Object>(new X); };
        else
            return nullFactory;
    }

    template <class BaseClass>
    static const ClassInfo* baseOf() {
        if constexpr (std::is_void_v<BaseClass>)
            return nullptr;
        else
            return BaseClass::staticClassInfo();
    }

    template <class X>
    static Binder binderOf() {
        if constexpr (requires(ClassBinder<X>& binder) { X::bindScript(binder); })
            return [](ClassInfo& info) {
                ClassBinder<X> binder(info);
                X::bindScript(binder);
            };
        else
            return nullptr;
    }

private:
    template <class X>
    friend class ClassBinder;

    Name name_;
    int32_t size_;
    const ClassInfo* base_;
    Factory factory_;
    std::vector<MethodInfo> methods_;
    std::vector<PropertyInfo> properties_;
};

// Builds the method and property records of class X from its member functions:
// methods are void (VariantList*, Variant*), statics void (), setters void (const Variant&) and
// getters void (Variant&) const.
template <class X>
class ClassBinder {
public:
    explicit ClassBinder(ClassInfo& info) : info_(info) {}

    template <auto Method>
    void method(const char* name) {
        info_.methods_.push_back(
            {Name(name), &info_, MethodKind::Member,
             [](Object& object, VariantList* arguments, Variant* result) {
                 std::invoke(Method, static_cast<X&>(object), arguments, result);
             },
             nullptr});
    }

    template <auto Function>
    void staticMethod(const char* name) {
        info_.methods_.push_back({Name(name), &info_, MethodKind::Static, nullptr, Function});
    }

    template <auto Setter, auto Getter>
    void property(const char* name) {
        info_.properties_.push_back(
            {Name(name), &info_,
             [](Object& object, const Variant& value) {
                 std::invoke(Setter, static_cast<X&>(object), value);
             },
             getterOf<Getter>()});
    }

    // Writing a read-only property does nothing.
    template <auto Getter>
    void readOnlyProperty(const char* name) {
        info_.properties_.push_back(
            {Name(name), &info_, [](Object&, const Variant&) {}, getterOf<Getter>()});
    }

private:
    template <auto Getter>
    static PropertyGetter getterOf() {
        return [](Object& object, Variant& result) {
            std::invoke(Getter, static_cast<X&>(object), result);
        };
    }

    ClassInfo& info_;
};

}  // namespace Base

// Declares the class's descriptor accessor; put it first in the class body.
#define BASE_OBJECT(X)                                                            \
public:                                                                           \
    static const ::Base::ClassInfo* staticClassInfo();                            \
    const ::Base::ClassInfo* getClassInfo() const override { return staticClassInfo(); } \
                                                                                  \
private:

#define BASE_CONCAT_INNER(a, b) a##b
#define BASE_CONCAT(a, b) BASE_CONCAT_INNER(a, b)

// Registers class X under the given name at static-initialisation time. BaseClass is the
// registered base, or void for a root class. A static `bindScript(Base::ClassBinder<X>&)` of X, when
// present, declares its script methods and properties.
#define BASE_REGISTER_CLASS(X, registeredName, BaseClass)                                     \
    const ::Base::ClassInfo* X::staticClassInfo() {                                         \
        static const ::Base::ClassInfo info(registeredName, sizeof(X),                      \
                                            ::Base::ClassInfo::baseOf<BaseClass>(),         \
                                            ::Base::ClassInfo::factoryOf<X>(),              \
                                            ::Base::ClassInfo::binderOf<X>());              \
        return &info;                                                                       \
    }                                                                                       \
    namespace {                                                                             \
    [[maybe_unused]] const ::Base::ClassInfo* const BASE_CONCAT(classRegistration, __LINE__) = \
        X::staticClassInfo();                                                               \
    }
