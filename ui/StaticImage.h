#pragma once

#include "ui/BaseComponent.h"
#include "ui/GUIDrawer.h"
#include "ui/SkinElement.h"

#include <cstdint>
#include <vector>

namespace GUI {

// A skin element stretched or tiled over the component. Whoever changes a field invalidates the
// geometry.
class StaticImage : public BaseComponent {
public:
    StaticImage() = default;
    ~StaticImage() override;

    void draw(GUIDrawer* drawer) override;
    void rebuild() override;

    const std::vector<Quad>& quads() const { return quads_; }

    SkinElement element;
    bool tiled = false;  // tiled at the element's pixel size on both axes instead of stretched
    uint32_t colour = 0xffffff;

private:
    std::vector<Quad> quads_;
};

}  // namespace GUI
