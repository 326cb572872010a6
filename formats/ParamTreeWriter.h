#pragma once

#include "core/base/Variant.h"

#include <string>
#include <vector>

class aostream;

// A parameter tree as the data tools describe it: a subtree entry with its children, or a value
// entry with its values.
struct ParamTreeEntry {
    std::string name;
    bool subtree = false;
    // The values go through the reader's converter.
    bool convert = false;
    Base::VariantList values;
    std::vector<ParamTreeEntry> children;

    static ParamTreeEntry group(std::string name, std::vector<ParamTreeEntry> children);
    static ParamTreeEntry param(std::string name, Base::VariantList values);
};

// Writes the tree in the form ParamTree::read reads. The root is taken as a group entry.
void writeParamTree(aostream& out, const ParamTreeEntry& root);
