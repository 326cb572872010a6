#pragma once

#include "core/base/Name.h"
#include "core/base/RCObject.h"

namespace Base {

// The value of the engine's name-to-object tables. The object is released before the name (the
// members go in reverse order), so a name that only the object's own tables hold outlives it.
template <class T = RCObject>
struct NamedRef {
    Name name;
    RCRef<T> object;
};

}  // namespace Base
