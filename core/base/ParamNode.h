#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Object.h"
#include "core/base/ParamTable.h"
#include "core/base/ParamTree.h"

#include <span>

// Base of every object configured by parameter trees. Its class's ParamTable says which tree
// names are parameters (set through their setters) and which are children (applied recursively).
class ParamNode : public Base::Object {
    BASE_OBJECT(ParamNode)
public:
    virtual const ParamTable& getParamTable() const = 0;
    // Rebuilds derived state once the parameters are in.
    virtual void build() {}

    // The node this one belongs to; null for a root.
    ParamNode* owner() const { return owner_; }

    // Sets the owner, every parameter of the table chain to its default at every index, and then
    // the defaults of every child, with this node as their owner.
    void applyDefaults(ParamNode* owner);

    // Applies the children of a subtree node of the tree: subtrees (and nodes without values) go
    // to the child of that name, value nodes to the parameter of that name; unknown names are
    // skipped. With buildAfter, build runs on each node once its own children are done.
    void apply(const ParamTree& tree, const ParamTree::Node& subtree, bool buildAfter);

    // False when no parameter has the name. A parameter of count 1 takes the first value;
    // otherwise every value goes to the setter with its index, even past the count.
    bool setParam(const Base::Name& name, std::span<const Base::Variant> values);

private:
    ParamNode* owner_ = nullptr;  // not counted: children are parts of their owner
};
