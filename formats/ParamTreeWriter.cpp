/*
 * Writes a described parameter tree to a stream in two passes. The first pass counts entries and
 * values, because both totals stand at the front of the output. The second writes the root's name
 * and flags, then the child records block by block.
 */
#include "formats/ParamTreeWriter.h"

#include "core/base/ParamTree.h"
#include "core/base/StreamEncoders.h"

namespace {

// Adds the entry and its descendants to the running totals. Values set on a subtree entry are not
// counted, just as writeChildBlock does not write them.
void countEntries(const ParamTreeEntry& entry, uint32_t& nodes, uint32_t& values) {
    ++nodes;
    if (!entry.subtree) {
        values += uint32_t(entry.values.size());
        return;
    }
    for (const ParamTreeEntry& child : entry.children) countEntries(child, nodes, values);
}

// The count shares one word with the kind bits, so it must stay clear of them.
uint32_t flagsOf(const ParamTreeEntry& entry) {
    if (entry.subtree) return ParamTree::Subtree | uint32_t(entry.children.size());
    return (entry.convert ? uint32_t(ParamTree::Convert) : 0u) | uint32_t(entry.values.size());
}

// The records of all children first, then the blocks of the subtree children in the same order.
void writeChildBlock(aostream& out, const ParamTreeEntry& parent) {
    for (const ParamTreeEntry& child : parent.children) {
        writeString(out, child.name);
        writeUInt32(out, flagsOf(child));
        if (!child.subtree)
            for (const Base::Variant& value : child.values) writeValue(out, value);
    }
    // With children a and b, where a holds x, the order is a, b, x.
    for (const ParamTreeEntry& child : parent.children)
        if (child.subtree) writeChildBlock(out, child);
}

}  // namespace

ParamTreeEntry ParamTreeEntry::group(std::string name, std::vector<ParamTreeEntry> children) {
    return {std::move(name), true, false, {}, std::move(children)};
}

ParamTreeEntry ParamTreeEntry::param(std::string name, Base::VariantList values) {
    return {std::move(name), false, false, std::move(values), {}};
}

void writeParamTree(aostream& out, const ParamTreeEntry& root) {
    // Starts at 1 for the root, which the loop does not visit.
    uint32_t nodes = 1;
    uint32_t values = 0;
    for (const ParamTreeEntry& child : root.children) countEntries(child, nodes, values);
    writeUInt32(out, nodes);
    writeUInt32(out, values);
    writeString(out, root.name);
    writeUInt32(out, ParamTree::Subtree | uint32_t(root.children.size()));
    writeChildBlock(out, root);
}
