#pragma once

#include "builder/CityPlan.h"
#include "formats/EntityDataWriter.h"
#include "formats/PackWriter.h"
#include "formats/StageFileWriter.h"

#include <cstdint>
#include <string>

namespace Builder {

// The city texture's size in texels.
constexpr int32_t hudMapSize = 1024;

// The head-up display "glob\CarHUD", made in the global context by the list "startupHud".
void addSampleHud(Formats::EntityDataDesc& data);
// Its "res" payload: the seven images it loads and a wide text.
void writeHudResources(aostream& out);
// Its "res": the payload in the global context.
void addSampleHudRecords(Formats::StageFilesDesc& stage, const std::string& context);
// The HUD's images, "hud\map" drawn from the chosen plan: for the global context's packs, after
// the techniques of addHudTechniques.
void addHudImages(Formats::PackWriter& pack);

// The texel of "hud\map" (fractional, 0 .. hudMapSize) under a world point (x, z).
Vector2 hudMapTexel(float x, float z);
// The colour (0xRRGGBB) the plan gives the texel at column x, row y of "hud\map": streets
// and forecourts light, blocks dark, kerbs between them, the ground elsewhere.
uint32_t hudMapColour(const CityPlan& plan, int32_t x, int32_t y);

}  // namespace Builder
