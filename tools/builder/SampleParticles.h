#pragma once

#include "builder/CityPlan.h"
#include "formats/PackWriter.h"
#include "formats/SceneRecordWriter.h"
#include "scene/ParticleSystem.h"

#include <string>
#include <vector>

namespace Builder {

// The sample particle systems by name: "smoke" (omni, buoyant, turbulent, growing and fading,
// 4 x 2 atlas frames), "dust" (directional, with drag, falling) and "exhaust" (small puffs in an
// air field).
std::vector<std::pair<std::string, Base::RCRef<ParticleSystem>>> sampleParticleSystems();

// Adds the systems as entries (7, name).
void addParticleSystems(Formats::PackWriter& pack);

// Adds "im\puff": 4 x 2 frames of a soft round puff, white, its coverage in alpha.
void addPuffTexture(Formats::PackWriter& pack);

// Smoke above some roofs and dust at some street corners of the plan.
std::vector<Formats::SceneNodeDesc> cityParticleNodes(const CityPlan& plan);

}  // namespace Builder
