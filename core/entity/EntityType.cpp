/*
 * Looks up states by name and widens a set of marked parameters to all that their dependency words
 * lead to. If parameter 0 names 2 and 2 ends, marks {1, 0, 0} become {1, 0, 1}. marks needs one
 * place per parameter.
 */
#include "core/entity/EntityType.h"

#include <algorithm>

const EntityState* EntityType::findState(const Base::Name& state) const {
    auto position = std::lower_bound(
        states.begin(), states.end(), state,
        [](const EntityState& entry, const Base::Name& value) { return entry.name < value; });
    return position != states.end() && position->name == state ? &*position : nullptr;
}

namespace {

// The table has been checked when it was read: every index stays inside it.
void visit(const EntityType& type, std::vector<uint8_t>& marks, uint32_t parameter) {
    using namespace EntityDependency;
    for (;;) {
        // Stopping at a marked parameter also ends cycles.
        if (marks[parameter]) return;
        marks[parameter] = 1;
        uint32_t word = uint32_t(type.dependencies[parameter]);
        if (isList(word)) {
            for (uint32_t i = word & indexMask;; ++i) {
                uint32_t item = uint32_t(type.dependencies[i]);
                visit(type, marks, item & indexMask);
                if (item & endBit) return;
            }
        }
        if (word & endBit) return;
        parameter = word;
    }
}

}  // namespace

void EntityType::widenDependencies(std::vector<uint8_t>& marks) const {
    for (size_t p = marks.size(); p-- > 0;) {
        if (!marks[p]) continue;
        // visit returns at once on a marked parameter, so the mark is lifted first; visit sets it
        // again.
        marks[p] = 0;
        visit(*this, marks, uint32_t(p));
    }
}
