/*
 * Carries calls made by name or descriptor to the callables registered for a class. callMethod
 * searches the descriptor of the object's dynamic class and hands the record to invoke, which
 * picks the static or member form.
 */
#include "core/base/Object.h"

#include "core/base/ClassInfo.h"
#include "core/base/Errors.h"

namespace Base {

void Object::invoke(const MethodInfo& method, VariantList* arguments, Variant* result) {
    // A static method receives neither object nor arguments, and result stays untouched.
    if (method.kind == MethodKind::Static)
        method.staticCall();
    else
        method.member(*this, arguments, result);
}

void Object::setProperty(const PropertyInfo& property, const Variant& value) {
    property.setter(*this, value);
}

void Object::getProperty(const PropertyInfo& property, Variant& result) {
    property.getter(*this, result);
}

void Object::callMethod(const Name& method, VariantList* arguments, Variant* result) {
    const ClassInfo* info = getClassInfo();
    const MethodInfo* record = info->findMethod(method);
    if (!record)
        throw Errors::Simple(formatString("%s has no method \"%s\"", info->name().c_str(),
                                          method.c_str()));
    // Virtual, so an override also sees calls made by name.
    invoke(*record, arguments, result);
}

}  // namespace Base
