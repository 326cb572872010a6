#include "builder/SampleStateMachine.h"

#include "core/entity/EntityType.h"
#include "formats/StateDiagramWriter.h"

namespace Builder {

namespace {

const char* const typeName = "world\\StateMachine";

Formats::StateDiagramDesc sampleDiagram() {
    using namespace Formats::Asm;
    Formats::StateDesc starting{.name = "starting",
                                .transitions = {{.exitCount = 1, .target = {"running"}}},
                                .reactions = {{"Enter", {}, {pushInt(1), store("started")}}}};
    Formats::StateDesc running{
        .name = "running",
        .transitions = {{.event = "Abort", .exitCount = 1, .target = {"ended"}}}};
    Formats::StateDesc ended{.name = "ended", .kind = 2};
    return {{starting, running, ended}, "starting", {"started"}};
}

}  // namespace

Formats::EntityTypeDesc sampleStateMachineType() {
    Formats::EntityTypeDesc type;
    type.className = "StateMachine";
    type.typeName = typeName;
    // The diagram is the value of the type's one selection, under "dyn": selections are read
    // again when a saved machine is restored, the main entry 0 only at a fresh start (where the
    // machine ignores it under its parameter's name).
    type.parameters = {"diagram"};
    type.dependencies = {int32_t(EntityDependency::endBit)};  // the diagram affects nothing else
    type.values = {{0, 0}, {-1, 0}};
    return type;
}

Formats::CommandDesc createSampleStateMachine() {
    using Base::nameValue;
    return {"create",
            {nameValue(typeName), nameValue("stateMachine"), Base::intValue(1), nameValue("global"),
             nameValue("ctxGlob")}};
}

Formats::StageRecordDesc sampleStateMachineRecord(Formats::StageFilesDesc& stage) {
    int32_t diagram =
        stage.addValue([](aostream& out) { Formats::writeStateDiagram(out, sampleDiagram()); });
    return {typeName, {}, {{0, diagram}}};
}

}  // namespace Builder
