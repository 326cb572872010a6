/*
 * Turns a skin element into quads at the component's absolute rectangle; draw submits the stored
 * quads, so a move or recolouring shows only after another rebuild.
 */
#include "ui/StaticImage.h"

#include "ui/Opacity.h"

namespace GUI {

StaticImage::~StaticImage() = default;

void StaticImage::rebuild() {
    quads_.clear();
    const Point corner = getAbsolutePosition();
    GUIDrawer::drawImage(withOpacity(*this, colour), quads_, element, corner.x, corner.y, width(),
                         height(), tiled, tiled);
}

void StaticImage::draw(GUIDrawer* drawer) {
    if (drawer) drawer->drawQuads(quads_.data(), int32_t(quads_.size()), element);
}

}  // namespace GUI
