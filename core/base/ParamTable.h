#pragma once

#include "core/base/Name.h"
#include "core/base/Variant.h"

#include <cstdint>
#include <vector>

class ParamNode;

// One tunable parameter of a class: the setter stores one value at an index into the node. A
// tree may hold more values than the count, and each reaches the setter: a setter stores only
// the indexes it has room for.
struct ParamDesc {
    using Setter = void (*)(ParamNode& node, const Base::Variant& value, int32_t index);

    Base::Name name;
    Setter setter;
    // How many values the parameter takes. A tree may give more: the setter ignores indices
    // past its field.
    int32_t count;
    Base::Variant defaultValue;
};

// One named child of a class: the getter gives the embedded child node, or null.
struct ChildDesc {
    using Getter = ParamNode* (*)(ParamNode& node);

    Base::Name name;
    Getter getter;
};

// The static schema of one configurable class: its parameters and children, searched by the
// identity of their names and then through the parent class's table.
class ParamTable {
public:
    ParamTable(const char* className, const ParamTable* parent, std::vector<ParamDesc> params,
               std::vector<ChildDesc> children);

    const Base::Name& className() const { return className_; }
    const ParamTable* parent() const { return parent_; }

    // Null when neither this table nor a parent has the name.
    const ParamDesc* findParam(const Base::Name& name) const;
    const ChildDesc* findChild(const Base::Name& name) const;

    // The entry at a running index over this table's own entries, then each parent's; advances
    // the index. Null past the last entry.
    const ParamDesc* paramAt(int32_t& index) const;
    const ChildDesc* childAt(int32_t& index) const;

private:
    Base::Name className_;
    const ParamTable* parent_;
    std::vector<ParamDesc> params_;
    std::vector<ChildDesc> children_;
};
