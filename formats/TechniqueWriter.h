#pragma once

#include "core/base/Variant.h"
#include "formats/DeviceStateWriter.h"
#include "formats/PackWriter.h"

#include <string>
#include <utility>
#include <vector>

class aostream;

namespace Formats {

// A technique file: its parameters, the named states its users set, the states that take the
// value of a shader global, and the states it always requests. States name library slots.
struct TechniqueFileDesc {
    std::vector<std::pair<std::string, Base::Variant>> parameters;
    std::vector<std::pair<std::string, DeviceStateRecord>> namedStates;
    std::vector<std::pair<std::string, DeviceStateRecord>> globalBindings;  // global name, state
    std::vector<DeviceStateRecord> fixedStates;
};

void writeTechniqueFile(aostream& out, const TechniqueFileDesc& file);
Bytes techniqueFileBytes(const TechniqueFileDesc& file);

// Writes the technique library at a data path; throws Base::Errors::Simple when it cannot be
// written whole.
void saveTechniqueLibrary(const std::string& path, const std::vector<DeviceStateRecord>& states);

}  // namespace Formats
