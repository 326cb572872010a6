#pragma once

#include "formats/DeviceStateWriter.h"
#include "fuzz/support/ScratchFolder.h"

#include <string>
#include <vector>

class RENDER;

// The render device over the recording null device, with a scratch resource folder that
// "system"/"resourcePath" names while the environment lives.
class RenderEnvironment {
public:
    RenderEnvironment();
    ~RenderEnvironment();
    RenderEnvironment(const RenderEnvironment&) = delete;
    RenderEnvironment& operator=(const RenderEnvironment&) = delete;

    RENDER& render() const { return *render_; }
    // The host path of a file under the resource folder.
    std::string operator/(const std::string& name) const { return folder_ / name; }
    // Drops the library's slots and the shared declarations and shaders, and forgets the device
    // calls: what one input made, which would otherwise pile up over a campaign.
    void forgetInput();

private:
    ScratchFolder folder_;
    std::string previousResourcePath_;
    RENDER* render_ = nullptr;
};

// A technique library with a state of every kind that has a slot: the sampler, texture, render,
// stage, declaration and shader states, four vertex and two pixel constant registers.
std::vector<DeviceStateRecord> techniqueLibraryOfEveryKind();
