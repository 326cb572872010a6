#pragma once

#include "core/base/Name.h"

#include <vector>

namespace Base {

class ClassInfo;

// Every registered class, sorted by the identity of its name (not alphabetically, and not in the
// order of registration). Filled during static initialisation and only read afterwards.
class ClassRegistry {
public:
    static ClassRegistry& instance();

    // A class whose name is already registered keeps the first descriptor; returns whether the
    // new one went in.
    bool insert(const ClassInfo* info);
    void erase(const ClassInfo* info);
    const ClassInfo* find(const Name& name) const;
    const std::vector<const ClassInfo*>& classes() const { return classes_; }

    // Calls the static method of this name (found on the class or one of its bases) for every
    // class in stored order: "initialize" at start-up, "terminate" at shutdown.
    void callStaticMethods(const char* methodName) const;

    // Every class that is the given class or derives from it, in stored order.
    std::vector<const ClassInfo*> collectDerived(const ClassInfo* base) const;

private:
    ClassRegistry() = default;

    std::vector<const ClassInfo*> classes_;
};

}  // namespace Base
