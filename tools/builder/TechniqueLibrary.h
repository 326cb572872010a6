#pragma once

#include "formats/DeviceStateWriter.h"

#include <map>
#include <string>
#include <vector>

namespace Builder {

// The technique library every sample technique names its states from: each state under the name
// techniques use for its slot, with its default. Render states the render device or the engine
// set themselves (fill mode, point sprites, lighting, ambient) are not here.
class TechniqueLibrary {
public:
    static const TechniqueLibrary& instance();

    static Platform::VertexElement positionElement();

    const std::vector<DeviceStateRecord>& states() const { return states_; }

    // The library's state of that name, as a technique's request: same kind and slot, its value
    // left to the caller.
    DeviceStateRecord state(const std::string& name) const;
    uint32_t slot(const std::string& name) const { return state(name).slot; }
    // The named state with a value.
    DeviceStateRecord state(const std::string& name, uint32_t value) const;

private:
    TechniqueLibrary();
    void add(const std::string& name, DeviceStateRecord record);

    std::vector<DeviceStateRecord> states_;
    std::map<std::string, size_t> slots_;
};

}  // namespace Builder
