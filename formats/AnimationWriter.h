#pragma once

#include "formats/PackWriter.h"
#include "scene/AnimationData.h"

#include <vector>

namespace Formats {

// The object and curve file (".an"): the names table, then the objects in the given order.
Bytes encodeAnimationObjects(const std::vector<IJoint>& objects);

// The clip file (".bin"). Throws Base::Errors::Simple for a text over 255 bytes or an event value
// that holds an object, which a file cannot carry.
Bytes encodeAnimationClips(const Clips& clips);

}  // namespace Formats
