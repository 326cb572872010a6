/*
 * Configures a tree of nodes through the setters and getters in each class's ParamTable.
 * applyDefaults walks the whole schema from owner to children, while apply walks a ParamTree and
 * touches just what it names.
 */
#include "core/base/ParamNode.h"

BASE_REGISTER_CLASS(ParamNode, "ParamNode", void)

void ParamNode::applyDefaults(ParamNode* owner) {
    owner_ = owner;
    const ParamTable& table = getParamTable();
    int32_t index = 0;
    // paramAt advances index itself; null past the last entry ends the loop.
    while (const ParamDesc* param = table.paramAt(index))
        for (int32_t i = 0; i < param->count; ++i) param->setter(*this, param->defaultValue, i);
    index = 0;
    while (const ChildDesc* child = table.childAt(index))
        if (ParamNode* node = child->getter(*this)) node->applyDefaults(this);
}

void ParamNode::apply(const ParamTree& tree, const ParamTree::Node& subtree, bool buildAfter) {
    const ParamTable& table = getParamTable();
    for (const ParamTree::Node& entry : tree.children(subtree)) {
        // A value node without values has no children either, so applying it changes no parameter
        // and at most runs build on that child.
        if (entry.isSubtree() || entry.count() == 0) {
            const ChildDesc* child = table.findChild(entry.name);
            if (ParamNode* node = child ? child->getter(*this) : nullptr)
                node->apply(tree, entry, buildAfter);
        } else {
            setParam(entry.name, tree.values(entry));
        }
    }
    // Children named in the subtree have already built in the loop, so build can rely on them.
    if (buildAfter) build();
}

bool ParamNode::setParam(const Base::Name& name, std::span<const Base::Variant> values) {
    const ParamDesc* param = getParamTable().findParam(name);
    if (!param) return false;
    if (param->count == 1) {
        // An empty list keeps the current value, yet the name still counts as found.
        if (!values.empty()) param->setter(*this, values.front(), 0);
        return true;
    }
    // Every value goes to the setter, also past the count: the setters guard their own fields.
    for (size_t i = 0; i < values.size(); ++i) param->setter(*this, values[i], int32_t(i));
    return true;
}
