#pragma once

#include "core/base/Streams.h"
#include "core/base/Transform.h"
#include "scene/IAnim.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AnimKey {
    float value = 0;
    float time = 0;
};

// The keys of one channel, in ascending time order.
struct Curve {
    std::string name;
    std::vector<AnimKey> keys;

    // Linear between keys, held before the first and after the last. segment caches the key
    // segment of the last call, so that forward playback costs one comparison.
    float evaluate(int32_t& segment, float t) const;
};

// The definition of one animated object, shared by every copy of its animation.
struct IJoint {
    std::string name;
    int32_t parent = -1;  // below the object's own index; -1 for a root
    Transform reference;
    std::vector<Curve> curves;
};

using JointDefinitions = std::vector<std::shared_ptr<const IJoint>>;
using Clips = std::map<std::string, IAnim::Clip>;

// The object and curve file and the clip file; file names the file in the errors.
JointDefinitions readAnimationObjects(aistream& in, const std::string& file);
Clips readAnimationClips(aistream& in, const std::string& file);
