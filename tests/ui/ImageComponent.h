/*
 * Puts a skin element on the screen through the drawer: draw has drawImage fill a local list of
 * quads, then passes that list to drawQuads with the same element.
 */
#pragma once

#include "ui/BaseComponent.h"
#include "ui/GUIDrawer.h"

#include <vector>

// Draws one skin element over its rectangle, stretched or tiled, at its opacity.
class ImageComponent : public GUI::BaseComponent {
public:
    ImageComponent(const GUI::SkinElement& element, float x, float y, float width, float height,
                   bool tileX = false, bool tileY = false)
        : element_(element), tileX_(tileX), tileY_(tileY) {
        setPosition(x, y);
        setSize(width, height);
    }

    void draw(GUI::GUIDrawer* drawer) override {
        const Point corner = getAbsolutePosition();
        // The fraction is cut off, so 0.5 gives 127. The value goes into the top byte over white,
        // here 0x7fffffff, which leaves the colours unchanged.
        const uint32_t alpha = uint32_t(getAbsoluteScale() * 255.0f);
        std::vector<GUI::Quad> quads;
        drawer->drawImage(alpha << 24 | 0xffffff, quads, element_, corner.x, corner.y, width(),
                          height(), tileX_, tileY_);
        drawer->drawQuads(quads.data(), int32_t(quads.size()), element_);
    }

private:
    GUI::SkinElement element_;
    bool tileX_, tileY_;
};
