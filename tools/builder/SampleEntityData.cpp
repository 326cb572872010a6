#include "builder/SampleEntityData.h"

#include "builder/SampleBox.h"
#include "builder/SampleAmbientCars.h"
#include "builder/SampleFigure.h"
#include "builder/SampleHud.h"
#include "builder/SampleObjects.h"
#include "builder/SamplePedestrians.h"
#include "builder/SampleCarData.h"
#include "builder/SampleGameplay.h"
#include "builder/SampleGarage.h"
#include "builder/SampleInterface.h"
#include "builder/SampleLevel.h"
#include "builder/SampleStateMachine.h"
#include "builder/SampleTrafficLight.h"
#include "builder/SampleWheelTrace.h"
#include "core/entity/EntityType.h"
#include "formats/EntityDataWriter.h"

#include <filesystem>

namespace Builder {

namespace {

using Base::intValue;
using Base::nameValue;

// Named parameter trees that each context supplies (its stage files hold the values).
Formats::EntityTypeDesc paramsType() {
    Formats::EntityTypeDesc type;
    type.className = "BinScriptDB";
    type.typeName = "world\\Params";
    type.parameters = {"data"};
    type.dependencies = {int32_t(EntityDependency::endBit)};  // the data affects nothing else
    type.values = {{-1, 0}, {0, 1}};                          // the main data block, then the data
    type.states = {{"default", 0, 1}};
    return type;
}

// The physics world: gravity ("env") and the step parameter ("sim").
Formats::EntityTypeDesc physWorldType() {
    Formats::EntityTypeDesc type;
    type.className = "PhysWorld";
    type.typeName = "world\\PhysWorld";
    type.parameters = {"env", "sim"};
    type.dependencies = {int32_t(EntityDependency::endBit), int32_t(EntityDependency::endBit)};
    type.values = {{-1, 0}, {0, 2}, {1, 3}};
    type.states = {{"default", 0, 2}};
    return type;
}

Formats::CommandDesc createParams(const char* instance, const char* slot, const char* context) {
    return {"create",
            {nameValue("world\\Params"), nameValue(instance), nameValue("default"), intValue(1),
             nameValue(slot), nameValue(context)}};
}

}  // namespace

Formats::EntityDataDesc sampleEntityData() {
    Formats::EntityDataDesc data;
    data.types = {paramsType(), physWorldType(), sampleStateMachineType()};
    data.slots = {"global", "level"};
    data.contexts = {{"ctxGlob", "global"}, {"ctxLevel1", "level"}};
    // The game requests and finishes the contexts itself: no list activates one.
    data.commandLists = {
        {"startupPhys",
         {createParams("globalParams", "global", "ctxGlob"),
          {"create",
           {nameValue("world\\PhysWorld"), nameValue("physWorld"), nameValue("default"),
            intValue(1), nameValue("global"), nameValue("ctxGlob")}},
          createParams("levelParams", "level", "ctxLevel1")}},
        {"startup", {createSampleStateMachine()}},
        {"startupLocs", {}},
    };
    addSampleInterface(data);
    // The object manager before the level's traffic bubble, which makes lights through it.
    addSampleObjects(data);
    addSamplePedestrians(data);
    addSampleLevel(data);
    addSampleCars(data);
    addSampleWheelTrace(data);
    addSampleGameplay(data);
    addSampleBox(data);
    addSampleFigure(data);
    addSampleAmbientCars(data);
    addSampleTrafficLight(data);
    addSampleGarage(data);
    addSampleHud(data);
    return data;
}

void writeSampleEntityData(const std::string& folder) {
    std::filesystem::create_directories(folder + "/bin");
    Formats::saveEntityData(folder + "/bin/entity.bin", sampleEntityData());
}

}  // namespace Builder
