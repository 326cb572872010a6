#pragma once

#include "core/base/Errors.h"

#include <cstdint>
#include <string>

namespace Traffic {

// A reference by id to a record of the road network, resolved to the record's address once the
// maps are complete. Id 0 refers to nothing.
template <class T>
struct Ref {
    int32_t id = 0;
    T* item = nullptr;

    // Looks the id up in the map; id 0 leaves item as it is.
    template <class Map>
    void Bind(Map& map) {
        if (id == 0) return;
        auto found = map.find(id);
        if (found == map.end())
            throw Base::Errors::Simple("Traffic::Ref<T>::Bind() failed: no item with ID==" +
                                       std::to_string(id));
        item = &found->second;
    }
};

}  // namespace Traffic
