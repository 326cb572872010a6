/*
 * Creates the textures that the reflection passes and the post chain draw into, and publishes the
 * reflection ones with two techniques in the shared slots. Without a device nothing is created,
 * and render makes the same check before it draws.
 */
#include "core/res/ResourceMgr.h"
#include "render/IResTexture.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

namespace {

constexpr int32_t reflectionSize = 512;
constexpr int32_t flatKind = 1;
constexpr int32_t cubeKind = 2;
constexpr int32_t argbFormat = 3;
constexpr int32_t depthFormat = 15;  // D24S8

// The deepest colour format the device renders to in that kind.
int32_t reflectionFormat(RENDER& render, int32_t kind) {
    // Tried in order of preference. The kind is part of the question because a device may render
    // to a format in flat textures but not in cubes.
    for (int32_t format : {7, 8})  // A16B16G16R16, then its float twin
        if (render.isTextureFormatSupported(reflectionSize, reflectionSize, 1, 1, format, kind,
                                            true))
            return format;
    return argbFormat;
}

}  // namespace

void SceneMgr::createTargets() {
    RENDER& render = *RENDER::instance();
    if (!render.device()) return;
    if (render.getCapsLevel() == 2)
        for (auto& target : postTargets_)
            render.createTexture(target, int32_t(render.getWidth()), int32_t(render.getHeight()), 1,
                                 1, argbFormat, flatKind, true);
    // One depth texture serves both reflection passes: they run one after the other and their
    // targets have the same size.
    render.createTexture(reflectionDepth_, reflectionSize, reflectionSize, 1, 1, depthFormat,
                         flatKind, true);
    render.createTexture(envCubeTarget_, reflectionSize, reflectionSize, 1, 1,
                         reflectionFormat(render, cubeKind), cubeKind, true);
    render.createTexture(reflectionTarget_, reflectionSize, reflectionSize, 1, 1,
                         reflectionFormat(render, flatKind), flatKind, true);
    SceneSharedSlots& shared = SceneSharedSlots::instance();
    shared.envCube = envCubeTarget_;
    shared.reflection = reflectionTarget_;
    // Only the shadows use these; a pack without them leaves the slots empty.
    shared.techSmooth = ResourceMgr::instance().getTech("techSmooth", nullptr);
    shared.techBorder = ResourceMgr::instance().getTech("techBorder", nullptr);
}

void SceneMgr::releaseTargets() {
    // The slots hold references of their own, so they are emptied along with the post targets.
    // usesPostTargets answers false from then on.
    SceneSharedSlots::instance() = {};
    for (auto& target : postTargets_) target = nullptr;
}
