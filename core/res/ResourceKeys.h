#pragma once

#include "core/base/Variant.h"

#include <cstdint>
#include <string>

// The values cache keys are made of: the getters' keys must equal the packs' headers value for
// value, kind included.
namespace ResourceKeys {

inline bool isText(const Base::Variant& value) {
    return value.tag() == Base::Variant::String || value.tag() == Base::Variant::NameText;
}

// The text of value index, or "" when it holds none.
inline std::string textAt(const Base::VariantList& key, size_t index) {
    if (index >= key.size() || !isText(key[index]) || !key[index].asText()) return {};
    return key[index].asText();
}

}  // namespace ResourceKeys
