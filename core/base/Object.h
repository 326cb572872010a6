#pragma once

#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "core/base/Variant.h"

namespace Base {

class ClassInfo;
struct MethodInfo;
struct PropertyInfo;

// The counted root of every class the class registry knows. Methods and properties are reached by
// interned name through the class's descriptor, with tagged values as arguments and results.
class Object : public RCObject {
public:
    // A class that does not copy yields a null reference.
    virtual RCRef<Object> clone() const { return nullptr; }
    virtual void invoke(const MethodInfo& method, VariantList* arguments, Variant* result);
    virtual void setProperty(const PropertyInfo& property, const Variant& value);
    virtual void getProperty(const PropertyInfo& property, Variant& result);
    virtual const ClassInfo* getClassInfo() const = 0;

    // Finds the method by name (through the base classes too) and calls it; a missing method
    // throws Errors::Simple.
    void callMethod(const Name& method, VariantList* arguments, Variant* result);

    static const ClassInfo* classInfoOf(const RCRef<Object>& object) {
        return object->getClassInfo();
    }
};

}  // namespace Base
