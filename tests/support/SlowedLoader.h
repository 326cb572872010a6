#pragma once

#include "core/res/ResourceMgr.h"

#include <chrono>

// The process's loader thread held back before each pack while this lives, as behind a slow
// disk or on a busy machine: the frames run ahead of what it reads.
class SlowedLoader {
public:
    explicit SlowedLoader(std::chrono::milliseconds perPack) {
        ResourceMgr::instance().setPackDelay(perPack);
    }
    ~SlowedLoader() { ResourceMgr::instance().setPackDelay(std::chrono::milliseconds(0)); }
    SlowedLoader(const SlowedLoader&) = delete;
    SlowedLoader& operator=(const SlowedLoader&) = delete;
};
