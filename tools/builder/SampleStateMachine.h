#pragma once

#include "formats/EntityDataWriter.h"
#include "formats/StageFileWriter.h"

namespace Builder {

// One small state machine in the global context: its initial state stores 1 in its variable
// "started" on entry and completes into "running", which "Abort" ends.
Formats::EntityTypeDesc sampleStateMachineType();
// The command that creates it, wanted, in the global context.
Formats::CommandDesc createSampleStateMachine();
// Its diagram, the main data block of its type in the global context's stage data.
Formats::StageRecordDesc sampleStateMachineRecord(Formats::StageFilesDesc& stage);

}  // namespace Builder
