#include "builder/SampleEntityData.h"

#include "formats/EntityDataWriter.h"

#include <filesystem>

namespace Builder {

namespace {

using Formats::intValue;
using Formats::nameValue;

Formats::EntityTypeDesc markerType() {
    Formats::EntityTypeDesc type;
    type.className = "Entity";
    type.typeName = "world\\Marker";
    type.parameters = {"position"};
    type.dependencies = {int32_t(1u << 29)};  // the position affects nothing else
    type.values = {{-1, 0}, {0, 1}};          // the main data block, then the position
    type.states = {{"default", 0, 1}};
    return type;
}

// The physics world: gravity ("env") and the step parameter ("sim").
Formats::EntityTypeDesc physWorldType() {
    Formats::EntityTypeDesc type;
    type.className = "PhysWorld";
    type.typeName = "world\\PhysWorld";
    type.parameters = {"env", "sim"};
    type.dependencies = {int32_t(1u << 29), int32_t(1u << 29)};  // independent parameters
    type.values = {{-1, 0}, {0, 2}, {1, 3}};
    type.states = {{"default", 0, 2}};
    return type;
}

}  // namespace

void writeSampleEntityData(const std::string& folder) {
    Formats::EntityDataDesc data;
    data.types = {markerType(), physWorldType()};
    data.slots = {"world"};
    data.contexts = {{"ctxWorld", "world"}};
    data.commandLists = {
        {"startup",
         {{"execCmds", {nameValue("startupMarkers")}}, {"execCmds", {nameValue("startupPhysics")}}}},
        {"startupPhysics",
         {{"create",
           {nameValue("world\\PhysWorld"), nameValue("physWorld"), nameValue("default"),
            intValue(1), nameValue("world"), nameValue("ctxWorld")}}}},
        {"startupMarkers",
         {{"create",
           {nameValue("world\\Marker"), nameValue("marker"), nameValue("default"), intValue(1),
            nameValue("world"), nameValue("ctxWorld")}}}},
    };
    std::filesystem::create_directories(folder + "/bin");
    Formats::saveEntityData(folder + "/bin/entity.bin", data);
}

}  // namespace Builder
