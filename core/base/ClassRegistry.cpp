/*
 * Holds pointers to the class descriptors in a vector kept sorted by name id. Descriptors insert
 * themselves when constructed and erase themselves when destroyed; the registry owns none of them.
 */
#include "core/base/ClassRegistry.h"

#include "core/base/ClassInfo.h"

#include <algorithm>

namespace Base {

namespace {

bool nameIdLess(const ClassInfo* info, const Name& name) {
    return info->name().id() < name.id();
}

}  // namespace

ClassRegistry& ClassRegistry::instance() {
    static ClassRegistry registry;
    return registry;
}

bool ClassRegistry::insert(const ClassInfo* info) {
    auto position = std::lower_bound(classes_.begin(), classes_.end(), info->name(), nameIdLess);
    // The position found is also the place for insertion, which keeps the order without another
    // sort.
    if (position != classes_.end() && (*position)->name() == info->name()) return false;
    classes_.insert(position, info);
    return true;
}

void ClassRegistry::erase(const ClassInfo* info) {
    // Matches by pointer, so a descriptor refused as a duplicate leaves the registered one of the
    // same name in place.
    std::erase(classes_, info);
}

const ClassInfo* ClassRegistry::find(const Name& name) const {
    auto position = std::lower_bound(classes_.begin(), classes_.end(), name, nameIdLess);
    return position != classes_.end() && (*position)->name() == name ? *position : nullptr;
}

void ClassRegistry::callStaticMethods(const char* methodName) const {
    Name name(methodName);
    for (const ClassInfo* info : classes_) {
        const MethodInfo* method = info->findMethod(name);
        // An inherited static method runs again for each class that doesn't hide it. It must not
        // register classes, since an insertion would invalidate this loop.
        if (method && method->kind == MethodKind::Static) method->staticCall();
    }
}

std::vector<const ClassInfo*> ClassRegistry::collectDerived(const ClassInfo* base) const {
    std::vector<const ClassInfo*> derived;
    // A null base matches every class.
    for (const ClassInfo* info : classes_)
        if (info->isKindOf(base)) derived.push_back(info);
    return derived;
}

}  // namespace Base
