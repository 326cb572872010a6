/*
 * Translates light sources into the state a mesh draw reads: named shader constants at caps level
 * 2, device lights at other levels. valuesOf reduces a source to plain numbers and bindLight sends
 * them down one of the two paths. A draw is bracketed by one of the begin functions and end, which
 * also set and clear the light pass and shadow texture in GeoDrawState. Binding slot 0 overwrites
 * the light pass, so code that wants another value sets it after the slots.
 */
#include "scene/MeshLights.h"

#include "render/GeoSrv.h"
#include "render/ILightSource.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace Node::MeshLights {

namespace {

constexpr float inverseTwoPi = 0.15915494f;
constexpr float deviceLightRange = 1e10f;
// Pushes a directional light far behind the element it lights.
constexpr float directionalDistance = 1000.0f;
// Spot factors of a light without a cone: (cos + 2) x 1 saturates to 1.
constexpr float noCone0 = 2.0f, noCone1 = 1.0f;
// The falloff factor of a spot whose two cones coincide: a hard edge.
constexpr float hardEdge = 1e6f;

// Index 0 is the pixel-shader light, 1..7 the vertex-shader ones.
struct ConstantNames {
    std::array<Base::Name, 8> direction, position, colour, attenuation, spot0, spot1;

    ConstantNames() {
        // The stem "lightPos" yields "lightPosPS" at index 0 and "lightPosVS1" to "lightPosVS7" at
        // the others. The shader parameters have to carry exactly these names.
        const auto fill = [](std::array<Base::Name, 8>& names, const std::string& stem) {
            names[0] = Base::Name(stem + "PS");
            for (size_t i = 1; i < names.size(); ++i)
                names[i] = Base::Name(stem + "VS" + std::to_string(i));
        };
        fill(direction, "lightDir");
        fill(position, "lightPos");
        fill(colour, "lightClr");
        fill(attenuation, "lightAtt");
        fill(spot0, "lightSC0");
        fill(spot1, "lightSC1");
    }

    static const ConstantNames& instance() {
        // Built on the first call and then reused, so the strings are not assembled again for each
        // bound light.
        static const ConstantNames names;
        return names;
    }
};

// The defaults describe the neutral light that bindLight writes to a slot without a source, so
// changing them changes what empty slots send to the shaders.
struct LightValues {
    int32_t type = 0;
    Vector3 position;
    Vector3 direction{0, 0, 1};
    Color colour;
    std::array<float, 3> attenuation{1, 0, 0};
    float spot0 = noCone0;
    float spot1 = noCone1;
};

LightValues valuesOf(ILightSource& light, const Vector3& elementPosition) {
    LightValues values;
    values.type = light.getLightType();
    values.direction = light.getDirection(SpaceWorld);
    // A directional light has no place of its own, so one is made up against its direction: for an
    // element at the origin and direction (0,0,-1) it is (0,0,1000).
    values.position = values.type == ILightSource::Directional
                          ? elementPosition - values.direction * directionalDistance
                          : light.getLightPosition(SpaceWorld);
    values.colour = light.getColor().scale(light.getIntensity());
    values.attenuation = light.getAttenuation();
    if (values.type == ILightSource::Spot) {
        // The angles span the full cone, hence the halves. The factors make (cos + spot0) x spot1
        // run from 0 at the outer edge to 1 at the inner one. For a cone of 60 and a penumbra of
        // 90 degrees, outer is 0.707 and spread 0.866 - 0.707 = 0.159, so spot0 is -0.707 and
        // spot1 about 6.29.
        const float outer = std::cos(light.getPenumbraAngle() / 2);
        const float spread = std::cos(light.getConeAngle() / 2) - outer;
        values.spot0 = -outer;
        // A spread of zero, or a negative one when the penumbra is narrower than the cone, takes
        // the hard edge instead of dividing.
        values.spot1 = spread > 1.0f / hardEdge ? 1.0f / spread : hardEdge;
    }
    return values;
}

// Whatever is neither point nor spot is treated as directional.
Platform::LightType deviceType(int32_t type) {
    switch (type) {
        case ILightSource::Point: return Platform::LightType::Point;
        case ILightSource::Spot: return Platform::LightType::Spot;
        default: return Platform::LightType::Directional;
    }
}

void setDeviceLight(int32_t slot, ILightSource& light, const LightValues& values) {
    // Scaled in a copy, so this scaling applies to device lights only; the shader constants
    // receive the colour unscaled. Without a scene manager the copy stays as it is.
    Color colour = values.colour;
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->scaleLightColor(colour, inverseTwoPi);
    Platform::LightDesc desc;
    desc.type = deviceType(values.type);
    desc.diffuse[0] = colour.r;
    desc.diffuse[1] = colour.g;
    desc.diffuse[2] = colour.b;
    desc.diffuse[3] = 1;
    desc.specular[3] = 1;
    desc.position[0] = values.position.x;
    desc.position[1] = values.position.y;
    desc.position[2] = values.position.z;
    desc.direction[0] = values.direction.x;
    desc.direction[1] = values.direction.y;
    desc.direction[2] = values.direction.z;
    // The range is set very far out, which leaves the weakening with distance to the attenuation
    // factors.
    desc.range = deviceLightRange;
    desc.falloff = 0;
    std::copy(values.attenuation.begin(), values.attenuation.end(), desc.attenuation);
    // The device takes the full angles, not the cosine factors, which is why the light is passed
    // in beside its values.
    desc.innerAngle = light.getConeAngle();
    desc.outerAngle = light.getPenumbraAngle();
    if (Platform::GraphicsDevice* device = RENDER::instance()->device()) {
        device->setLight(uint32_t(slot), desc);
        device->lightEnable(uint32_t(slot), true);
    }
}

// The slot indexes arrays of eight names without a check, so it must lie in 0 to 7.
void setConstants(int32_t slot, const LightValues& values, const Vector3& cameraPosition) {
    const ConstantNames& names = ConstantNames::instance();
    const auto i = size_t(slot);
    RENDER& render = *RENDER::instance();
    render.setGlobalVector3(names.direction[i], values.direction);
    // Sent relative to the camera: a light at (10,0,5) seen from (4,0,5) becomes (6,0,0). The
    // constant therefore goes stale when the camera moves, even if the light does not.
    render.setGlobalVector3(names.position[i], values.position - cameraPosition);
    const Color& c = values.colour;
    // Alpha comes first, so red is the second component.
    render.setGlobalVector4(names.colour[i], c.a, c.r, c.g, c.b);
    const auto& a = values.attenuation;
    render.setGlobalVector3(names.attenuation[i], {a[0], a[1], a[2]});
    render.setGlobalFloat(names.spot0[i], values.spot0);
    render.setGlobalFloat(names.spot1[i], values.spot1);
}

void setLighting(bool on) {
    if (Platform::GraphicsDevice* device = RENDER::instance()->device())
        device->setRenderState(Platform::RenderState::Lighting, on ? 1 : 0);
}

}  // namespace

void bindLight(int32_t slot, ILightSource* light, const Vector3& elementPosition,
               const Vector3& cameraPosition) {
    const bool shaderModel2 = RENDER::instance()->getCapsLevel() == 2;
    if (!light) {
        if (slot == 0) GeoDrawState::instance().lightPass = GeoDrawState::none;
        // Constants keep their last values, so an empty slot has to be overwritten with the
        // neutral light; on the device, switching the light off is enough.
        if (shaderModel2)
            setConstants(slot, LightValues{}, cameraPosition);
        else if (Platform::GraphicsDevice* device = RENDER::instance()->device())
            device->lightEnable(uint32_t(slot), false);
        return;
    }
    const LightValues values = valuesOf(*light, elementPosition);
    // The light in slot 0 alone decides the pass type; the other slots leave it untouched.
    if (slot == 0) GeoDrawState::instance().lightPass = values.type;
    if (shaderModel2)
        setConstants(slot, values, cameraPosition);
    else
        setDeviceLight(slot, *light, values);
}

// Lit mainly by the sun, a self-shadowing scene receives its static occluders' shadow. Below
// shader model 2 no technique looks a shadow map up: the element keeps its lights.
const Shadow* receivedSelfShadow(const RenderContext& context) {
    // The result is a plain pointer into the scene description, which keeps the ownership. The
    // light count is tested before lights[0] is read, and the sun is recognised by comparing
    // pointers.
    const SceneMgr* scenes = SceneMgr::instance();
    const ISceneMgr::SceneDesc* desc = context.element ? context.element->desc.get() : nullptr;
    // A shadow out of view was not built this frame.
    if (!scenes || !desc || !(desc->flags & SceneFlags::selfShadowing) || !desc->shadow ||
        !desc->shadow->inView || context.lightCount < 1 ||
        context.lights[0] != scenes->getEnvLight() || RENDER::instance()->getCapsLevel() != 2)
        return nullptr;
    return desc->shadow.get();
}

void begin(const RenderContext& context) {
    SceneMgr* scenes = SceneMgr::instance();
    GeoDrawState& state = GeoDrawState::instance();
    // Bit 0 of the kind marks a dynamic element. Without a scene manager even a dynamic element
    // takes the static branch below.
    const bool dynamic = context.element && (context.element->kind & 1);
    if (!dynamic || !scenes) {
        // A static element chooses no lights: its passes find the slots neutral, not what a
        // dynamic element drawn before left.
        for (int32_t slot = 0; slot < slotCount; ++slot)
            bindLight(slot, nullptr, Vector3{}, context.cameraPosition);
        // Has to follow the loop, because binding null to slot 0 resets the light pass to none.
        state.lightPass = scenes && scenes->getEnvLight() ? GeoDrawState::environment
                                                          : GeoDrawState::none;
        setLighting(false);
        // No ambient, as in its shadow and light passes: not what a particle drawn last left.
        if (scenes) scenes->setAmbient(Color{});
        return;
    }
    setLighting(true);
    Color ambient = scenes->ambient();
    // Below shader model 2 the device lights the element: its ambient is scaled as its lights.
    if (RENDER::instance()->getCapsLevel() < 2) scenes->scaleLightColor(ambient, inverseTwoPi);
    scenes->setAmbient(ambient);
    const Vector3& at = context.element->position;
    // Slots past the element's lights are neutralised: with two lights, slots 2 and 3 are bound to
    // null. Lights beyond the fourth are not bound.
    for (int32_t slot = 0; slot < slotCount; ++slot)
        bindLight(slot, slot < context.lightCount ? context.lights[size_t(slot)] : nullptr, at,
                  context.cameraPosition);
    // Comes after the slots so that the none written here replaces the type slot 0 has set, while
    // the lights themselves stay bound.
    if (const Shadow* shadow = receivedSelfShadow(context)) {
        state.lightPass = GeoDrawState::none;
        state.shadowTexture = shadow->selfMap;
        RENDER::instance()->setTransform(shadowTransform, shadow->textureMatrix);
    }
}

// Uses the shadow's caster map, where begin uses its self map; both are looked up through the same
// texture matrix.
void beginShadowPass(const Shadow& shadow) {
    GeoDrawState::instance().shadowTexture = shadow.casterMap;
    RENDER::instance()->setTransform(shadowTransform, shadow.textureMatrix);
}

void beginLightPass(ILightSource& light, const RenderContext& context) {
    setLighting(true);
    // The element position matters only for a directional light; point and spot lights bring their
    // own, so the zero fallback does not affect them.
    bindLight(0, &light, context.element ? context.element->position : Vector3{},
              context.cameraPosition);
}

// The light slots are left as they are, which works because begin rebinds all of them for the next
// element.
void end() {
    setLighting(false);
    if (SceneMgr* scenes = SceneMgr::instance()) scenes->setAmbient(Color{});
    GeoDrawState& state = GeoDrawState::instance();
    state.lightPass = GeoDrawState::none;
    state.shadowTexture = nullptr;
}

}  // namespace Node::MeshLights
