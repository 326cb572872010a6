/*
 * Visits the tree of car parts through each class's parameter table, to build or reset them. One
 * walk serves both, with the action passed in as a function.
 */
#include "car/CarModelNode.h"

BASE_REGISTER_CLASS(CarModelNode, "CarModelNode", ParamNode)

const ParamTable& CarModelNode::paramTable() {
    static const ParamTable table("CarModelNode", nullptr, {}, {});
    return table;
}

namespace {

template <class Visit>
void walkTree(CarModelNode& node, bool recurse, Visit visit) {
    visit(node);
    if (!recurse) return;
    const ParamTable& table = node.getParamTable();
    // The loop body never changes index: childAt itself has to move it on to the next child.
    int32_t index = 0;
    while (const ChildDesc* child = table.childAt(index)) {
        ParamNode* part = child->getter(node);
        if (!part) return;
        // Every child of a car part is a car part.
        walkTree(static_cast<CarModelNode&>(*part), true, visit);
    }
}

}  // namespace

void CarModelNode::buildTree(CarModelNode& node, bool recurse) {
    walkTree(node, recurse, [](CarModelNode& part) { part.build(); });
}

void CarModelNode::resetTree(CarModelNode& node, bool recurse) {
    walkTree(node, recurse, [](CarModelNode& part) { part.reset(); });
}
