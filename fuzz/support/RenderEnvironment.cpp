/*
 * Sets up a 64 by 64 renderer whose resource path points into a scratch folder, and puts the old
 * path back at the end. Between inputs, forgetInput clears the state cache and the recorded device
 * calls, so one renderer can serve many inputs. The record list gives harnesses a small technique
 * library.
 */
#include "fuzz/support/RenderEnvironment.h"

#include "core/res/Settings.h"
#include "platform/NullGraphics.h"
#include "render/RENDER.h"
#include "render/StateCache.h"

namespace {

void setResourcePath(const std::string& path) {
    Settings::instance().set("system", "resourcePath", {Base::stringValue(path)});
}

}  // namespace

RenderEnvironment::RenderEnvironment()
    : previousResourcePath_(Settings::instance().getString("system", "resourcePath")) {
    std::filesystem::create_directories(folder_.path() / "bin/PC/sm2");
    // Comes before the renderer is first asked for, so its start-up already sees the scratch
    // folder.
    setResourcePath(folder_.path().string());
    render_ = RENDER::instance();
    render_->createDevice(64, 64, true, true, nullptr);
}

RenderEnvironment::~RenderEnvironment() {
    render_->releaseDevice();
    RENDER::destroyInstance();
    setResourcePath(previousResourcePath_);
}

void RenderEnvironment::forgetInput() {
    StateCache::instance().clear();
    if (auto* device = dynamic_cast<Platform::NullDevice*>(render_->device())) device->clearCalls();
}

std::vector<DeviceStateRecord> techniqueLibraryOfEveryKind() {
    namespace P = Platform;
    constexpr uint32_t colourOperation = 1, modulate = 4;
    std::vector<DeviceStateRecord> states = {
        DeviceStateRecord::sampler(0, 0, P::SamplerState::MagFilter, P::FilterPoint),
        DeviceStateRecord::texture(1, 0),
        DeviceStateRecord::render(2, P::RenderState::AlphaBlendEnable, 0),
        DeviceStateRecord::stage(3, 0, colourOperation, modulate),
        DeviceStateRecord::declaration(
            4, {{0, 0, P::DeclType::Float3, 0, P::DeclUsage::Position, 0}}, {12}),
        DeviceStateRecord::shader(false, 5, ""),
        DeviceStateRecord::shader(true, 6, ""),
    };
    // Numbers continue from the records above: vertex constants 7 to 10 take registers 0 to 3,
    // then pixel constants 11 and 12 take 0 and 1.
    for (uint32_t reg = 0; reg < 4; ++reg)
        states.push_back(DeviceStateRecord::vertexConst(7 + reg, reg, {{0, 0, 0, 0}}));
    for (uint32_t reg = 0; reg < 2; ++reg)
        states.push_back(DeviceStateRecord::pixelConst(11 + reg, reg, {{0, 0, 0, 0}}));
    return states;
}
