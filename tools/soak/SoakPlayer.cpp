#include "tools/soak/SoakPlayer.h"

#include "core/res/ResourceMgr.h"
#include "game/Level.h"
#include "platform/VirtualKeys.h"

void SoakPlayer::beforeFrame(int64_t frame) {
    const int32_t at = int32_t(frame % cycleFrames);
    const int32_t second = at / framesPerSecond;
    // A circle to the left, a stop, then a circle to the right and a stop: the taxi stays near
    // its start street.
    if (second < 10)
        keys_.hold({VirtualKey::Up, VirtualKey::Left});
    else if (second < 14)
        keys_.hold({VirtualKey::Down});
    else if (second >= 25 && second < 27)
        keys_.hold({VirtualKey::Up, VirtualKey::Right});
    else
        keys_.hold({VirtualKey::Down});

    Base::RCRef<Level> level = Level::live();
    if (!level) return;
    if (at == hideFrame) {
        level->hide();
    } else if (at == measureFrame) {
        // The counts are taken with nothing left to load.
        ResourceMgr::instance().waitAll("");
        ResourceMgr::instance().releaseLoaderReferences();
    } else if (at == startFrame) {
        level->start();
    }
}
