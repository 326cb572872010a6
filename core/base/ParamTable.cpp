/*
 * Searches and enumerates the parameters and children of a class through its chain of parent
 * tables. The constructor sorts both lists by name, which the binary search in findInChain depends
 * on. Both walks start at the most derived table and move towards the root.
 */
#include "core/base/ParamTable.h"

#include <algorithm>

namespace {

// A pointer to member lets one template serve both params_ and children_.
template <class Entry>
using EntriesOf = std::vector<Entry> ParamTable::*;

template <class Entry>
const Entry* findInChain(const ParamTable* table, EntriesOf<Entry> entriesOf,
                         const Base::Name& name) {
    for (; table; table = table->parent()) {
        const std::vector<Entry>& entries = table->*entriesOf;
        auto found = std::ranges::lower_bound(entries, name, {}, &Entry::name);
        // The nearest table wins, so an entry here hides a parent's entry of the same name from
        // lookup, though enumeration still visits both.
        if (found != entries.end() && found->name == name) return &*found;
    }
    return nullptr;
}

template <class Entry>
const Entry* entryAt(const ParamTable* table, EntriesOf<Entry> entriesOf, int32_t& index) {
    if (index < 0) return nullptr;
    size_t local = size_t(index);
    for (; table; table = table->parent()) {
        const std::vector<Entry>& entries = table->*entriesOf;
        if (local < entries.size()) {
            ++index;
            return &entries[local];
        }
        // Makes the index relative to the parent: with 3 entries here, index 4 becomes 1, the
        // parent's second entry.
        local -= entries.size();
    }
    return nullptr;
}

}  // namespace

ParamTable::ParamTable(const char* className, const ParamTable* parent,
                       std::vector<ParamDesc> params, std::vector<ChildDesc> children)
    : className_(className), parent_(parent), params_(std::move(params)),
      children_(std::move(children)) {
    // Names order by the address of their interned text, which stays fixed while the entry holds
    // the name, so the order is not alphabetical.
    std::ranges::sort(params_, {}, &ParamDesc::name);
    std::ranges::sort(children_, {}, &ChildDesc::name);
}

const ParamDesc* ParamTable::findParam(const Base::Name& name) const {
    return findInChain(this, &ParamTable::params_, name);
}

const ChildDesc* ParamTable::findChild(const Base::Name& name) const {
    return findInChain(this, &ParamTable::children_, name);
}

const ParamDesc* ParamTable::paramAt(int32_t& index) const {
    return entryAt(this, &ParamTable::params_, index);
}

const ChildDesc* ParamTable::childAt(int32_t& index) const {
    return entryAt(this, &ParamTable::children_, index);
}
