#pragma once

#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "core/base/Variant.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class aistream;

// A tree of named nodes read from binary data: subtree nodes hold child nodes, value nodes hold
// lists of tagged values. Tunable objects take their parameters from it (ParamNode::apply).
//
// Stream form: the node count and the value count of the whole tree (uint32 each), the root's
// name and flag word, then the root's child block. A child block of C children is C records (name,
// flag word, and for a value node its tagged values), then the child blocks of the subtree
// children in record order.
class ParamTree : public Base::RCObject {
public:
    enum Flags : uint32_t {
        Subtree = 0x10000000,
        // The node's values pass through the converter given to read.
        Convert = 0x20000000,
        // Children of a subtree node, values of a value node.
        CountMask = 0x0FFFFFFF,
    };

    struct Node {
        Base::Name name;
        uint32_t flags = Subtree;
        // Index of the first child (subtree node) or of the first value (value node); children
        // and values of one node are contiguous. An index stays valid while the vectors grow.
        uint32_t link = 0;

        bool isSubtree() const { return (flags & Subtree) != 0; }
        uint32_t count() const { return flags & CountMask; }
    };

    // Rewrites a value node flagged Convert: its name and its values. A node left without values
    // is dropped from the tree.
    using Converter = std::function<void(Base::Name& name, Base::VariantList& values)>;

    // Replaces the tree by the one in the stream. A truncated or inconsistent tree throws
    // Base::Errors::Simple and leaves the tree empty.
    void read(aistream& in, const Converter& converter = nullptr);

    bool empty() const { return nodes_.empty(); }
    // The root of an empty tree is a subtree node without children.
    const Node& root() const;
    // Empty for a value node.
    std::span<const Node> children(const Node& node) const;
    // Empty for a subtree node.
    std::span<const Base::Variant> values(const Node& node) const;

    const std::vector<Node>& nodes() const { return nodes_; }
    const Base::VariantList& allValues() const { return values_; }

private:
    std::vector<Node> nodes_;
    Base::VariantList values_;
};
