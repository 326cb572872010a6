#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/ParamNode.h"
#include "core/base/ParamTable.h"

class aistream;
class aostream;

// Base of every part of the physical car. A part's children are embedded members found through
// its class's table; the walks below visit a part before its children.
class CarModelNode : public ParamNode {
    BASE_OBJECT(CarModelNode)
public:
    CarModelNode() = default;
    CarModelNode(const CarModelNode&) = default;
    // Assigning parameters keeps the part where it is in its own tree: the owner stays.
    CarModelNode& operator=(const CarModelNode&) { return *this; }

    Base::RCRef<Base::Object> clone() const override { return new CarModelNode(*this); }
    const ParamTable& getParamTable() const override { return paramTable(); }
    static const ParamTable& paramTable();

    // Returns run-time state to rest.
    virtual void reset() {}
    virtual void loadState(aistream&) {}
    virtual void saveState(aostream&) {}

    // build, or reset, on the node and then, when recursive, on its children in table order
    // (own table first, then the parent's), stopping at the first child that is missing.
    static void buildTree(CarModelNode& node, bool recurse);
    static void resetTree(CarModelNode& node, bool recurse);
};

// A part embedded in its parent. An event handler holds a counted reference to its object, so
// a part that subscribes would be deleted by the release at its unsubscribe; the part keeps one
// reference of its own instead, never released.
template <class Part>
class Embedded : public Part {
public:
    Embedded() { this->addRef(); }
    Embedded(const Embedded& other) : Part(other) { this->addRef(); }
    Embedded& operator=(const Embedded&) = default;
};
