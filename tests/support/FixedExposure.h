#pragma once

#include "core/base/Name.h"
#include "render/ISceneEffectHDR.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"

// Draws the next frames at a fixed exposure: the scene's post effect stops adapting and the
// scene's shaders take the value as "hdrScale" from the next frame on.
inline void fixExposure(float exposure) {
    if (SceneMgr* scenes = SceneMgr::instance())
        if (auto effect = Base::dynamicRefCast<ISceneEffectHDR>(
                scenes->findEffect(Base::Name("SceneEffectHDR")))) {
            effect->setAdaptive(false);
            effect->setExposure(exposure);
        }
    if (RENDER* render = RENDER::instance()) render->setGlobalFloat(Base::Name("hdrScale"), exposure);
}
