#pragma once

#include "core/base/Name.h"
#include "core/base/Variant.h"

namespace Node {

// A node that hands named values to the code; the scene manager reads a scene's lighting values
// from one. The scene graph's locators implement it beside the node interface.
class IParameterSource {
public:
    virtual ~IParameterSource() = default;

    // The value under the key; an empty value for a key the node does not hold.
    virtual const Base::Variant& getParameter(const Base::Name& key) const = 0;
};

}  // namespace Node
