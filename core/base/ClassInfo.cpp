/*
 * Builds class descriptors and answers lookups on them. Construction binds the members, sorts them
 * by name id and only then registers the descriptor; lookups search one class's sorted list, then
 * move on to its base.
 */
#include "core/base/ClassInfo.h"

#include "core/base/ClassRegistry.h"

#include <algorithm>

namespace Base {

namespace {

template <class Record>
bool nameIdLess(const Record& record, const Name& name) {
    // Must order exactly as sortByName does, or the binary search misses records.
    return record.name.id() < name.id();
}

template <class Record>
void sortByName(std::vector<Record>& records) {
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.name.id() < b.name.id(); });
    records.shrink_to_fit();
}

template <class Record>
const Record* findIn(const std::vector<Record>& records, const Name& name) {
    auto position = std::lower_bound(records.begin(), records.end(), name, nameIdLess<Record>);
    // The lower bound may be the next larger id, so the name is compared before the record counts
    // as found.
    return position != records.end() && position->name == name ? &*position : nullptr;
}

}  // namespace

ClassInfo::ClassInfo(const char* name, int32_t size, const ClassInfo* base, Factory factory,
                     Binder bind)
    : name_(name), size_(size), base_(base), factory_(factory) {
    if (bind) bind(*this);
    sortByName(methods_);
    sortByName(properties_);
    // The registry is first built no later than here, so for static descriptors it is destroyed
    // after them and the destructor can still call it.
    ClassRegistry::instance().insert(this);
}

ClassInfo::~ClassInfo() {
    ClassRegistry::instance().erase(this);
}

bool ClassInfo::isKindOf(const ClassInfo* other) const {
    if (!other) return true;
    for (const ClassInfo* info = this; info; info = info->base_)
        if (info == other) return true;
    return false;
}

const MethodInfo* ClassInfo::findMethod(const Name& name) const {
    // Starts at the most derived class, so its record wins over a base's of the same name.
    for (const ClassInfo* info = this; info; info = info->base_)
        if (const MethodInfo* method = findIn(info->methods_, name)) return method;
    return nullptr;
}

const PropertyInfo* ClassInfo::findProperty(const Name& name) const {
    for (const ClassInfo* info = this; info; info = info->base_)
        if (const PropertyInfo* property = findIn(info->properties_, name)) return property;
    return nullptr;
}

}  // namespace Base
