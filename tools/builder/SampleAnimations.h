#pragma once

#include "formats/PackWriter.h"
#include "scene/AnimationData.h"

#include <vector>

namespace Builder {

// The showroom camera: one object "camera"; clips "intro" (a time event shortly before its end),
// "around" (a loop round the car), "showChar" (a time event) and "charSel".
std::vector<IJoint> garageCameraObjects();
Clips garageCameraClips();

// A pedestrian's skeleton of 12 objects under "root", and its clips: "standing", "hitching",
// "run" (the root moving forward), "springBack", "death", and "sitIn", "pay", "getOut" for the
// passenger's ride.
std::vector<IJoint> pedestrianObjects();
// The height of the pedestrian's root, its hips, over its feet: standing, and seated (all through
// "sitIn", "pay" and "getOut", which play on the car's seat).
inline constexpr float standingHipHeight = 1.0f;
inline constexpr float seatedHipHeight = 0.55f;
Clips pedestrianClips();

// The pack entries {9, name} with both files of the animation.
void addGarageCameraAnimation(Formats::PackWriter& pack);
void addPedestrianAnimation(Formats::PackWriter& pack);

}  // namespace Builder
