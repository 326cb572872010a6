#pragma once

#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/StageFileWriter.h"

#include <string>

namespace Builder {

// The skid marks: the type "world\WheelTrace", made as "glob\wheelTrace" at start-up.
void addSampleWheelTrace(Formats::EntityDataDesc& data);
// Its "params" in the global context: 4000 segments, columns 0.5 wide, surfaces at 0 and 0.5.
void addSampleWheelTraceRecords(Formats::StageFilesDesc& stage, const std::string& context);
// "im\wtrace": two tread columns side by side, dark, soft at their edges.
void addWheelTraceImage(Formats::PackWriter& pack);

}  // namespace Builder
