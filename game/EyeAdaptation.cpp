/*
 * Finds the HDR scene effect by name and restarts its adaptation; without a scene manager or that
 * effect nothing happens.
 */
#include "game/EyeAdaptation.h"

#include "render/ISceneEffectHDR.h"
#include "render/SceneMgr.h"

void restartEyeAdaptation() {
    if (SceneMgr* scenes = SceneMgr::instance())
        if (const auto effect = Base::dynamicRefCast<ISceneEffectHDR>(
                scenes->findEffect(Base::Name("SceneEffectHDR"))))
            effect->restartAdaptation();
}
