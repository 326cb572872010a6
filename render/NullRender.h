#pragma once

#include "render/IRender.h"

#include <map>

// A device that draws nothing: it keeps the size and the shader globals it is given, so the
// frame loop runs without a graphics card.
class NullRender : public IRender {
public:
    bool createDevice(int32_t width, int32_t height, bool bpp32, bool windowed,
                      Platform::Window* window) override;
    bool loadTechLibrary() override { return true; }
    void beginFrame() override {}
    void endFrame() override {}
    void toggleMovieCapture() override {}
    bool releaseDevice() override { return true; }

    int32_t getCapsLevel() const override { return 2; }
    void setGlobalFloat(const Base::Name& name, float value) override { globals_[name] = value; }
    float getWidth() const override { return float(width_); }
    float getHeight() const override { return float(height_); }

    // Reads a float global back; 0 when it was never set.
    float globalFloat(const Base::Name& name) const;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::map<Base::Name, float> globals_;
};
