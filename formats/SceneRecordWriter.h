#pragma once

#include "core/base/Color.h"
#include "core/base/Transform.h"
#include "core/base/Variant.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class aostream;

// The writer of scene records, the trees that scene nodes load: each node's transform part, its
// children, then its kind's own fields.
namespace Formats {

struct SceneLightDesc {
    int32_t type = 1;
    Color colour{0, 1, 1, 1};
    float intensity = 1;
    std::array<float, 3> attenuation{1, 0, 0};
    float coneAngle = 6.2831855f;
    float outerAngle = 6.2831855f;
};

struct SceneLocatorDesc {
    // Written in this order; values of every stream kind but entity references.
    std::vector<std::pair<std::string, Base::Variant>> parameters;
};

struct SceneCameraDesc {
    float fov = 1;
    float secondValue = 0;
    float zNear = 0.1f;
    float zFar = 1000;
};

struct SceneSoundDesc {
    std::string soundName;
};

struct SceneMeshDesc {
    std::string geoName;
    std::string geoName2;
};

struct SceneParticleDesc {
    std::string systemName;
    std::string textureName;  // under "im\"
    int32_t atlasColumns = 1;
    int32_t atlasRows = 1;
};

using SceneNodePayload = std::variant<std::monostate, SceneLightDesc, SceneLocatorDesc,
                                      SceneCameraDesc, SceneSoundDesc, SceneMeshDesc,
                                      SceneParticleDesc>;

struct SceneNodeDesc {
    std::string type = "Transform";  // the node class a parent's record names; unused at the root
    std::string name;
    Transform transform;
    std::string tag;
    std::string animName;
    std::string animObject;
    uint32_t flags = 0;
    std::vector<SceneNodeDesc> children;
    SceneNodePayload payload;  // must suit the type
};

// Texts of more than 255 bytes throw Base::Errors::Simple.
void writeSceneRecord(aostream& out, const SceneNodeDesc& node);

}  // namespace Formats
