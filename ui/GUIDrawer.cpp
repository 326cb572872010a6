/*
 * Builds screen-space quads from skin elements and submits them in indexed batches. stretchedQuad
 * and drawImage only compute vertices, with edges snapped to pixels; drawQuads sends finished
 * quads to g_render with the element's texture. The constructor fills one index table that all
 * batches share. init must find the image technique before drawQuads has any effect, and release
 * gives both techniques up.
 */
#include "ui/GUIDrawer.h"

#include "core/res/ResourceMgr.h"
#include "render/IRender.h"
#include "render/RTech.h"

#include <algorithm>
#include <cmath>

namespace GUI {

// Rounds up, except within about a thousandth above a whole number: 10.0005 gives rint(9.4995) + 1
// = 10.
float snapped(float coordinate) {
    return std::rint(coordinate - 0.501f) + 1.0f;
}

GUIDrawer::GUIDrawer() {
    // Quad 1 gets 4, 5, 6, 6, 5, 7. The largest index, 3999, fits in 16 bits.
    for (int32_t q = 0; q < maxQuadsPerDraw; ++q) {
        const uint16_t first = uint16_t(4 * q);
        const uint16_t pattern[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                     uint16_t(first + 2), uint16_t(first + 1), uint16_t(first + 3)};
        std::copy(pattern, pattern + 6, indices_.begin() + 6 * q);
    }
}

GUIDrawer::~GUIDrawer() {
    release();
}

bool GUIDrawer::init() {
    // Loaded once here so that the texts find it cached.
    ResourceMgr::instance().getFont("font\\gameFont", true);
    image_ = Tech::find("gui_normal");
    font_ = Tech::find("guiFont");
    return image_ && font_;
}

void GUIDrawer::release() {
    font_.reset();
    image_.reset();
}

Tech* GUIDrawer::imageTechnique() const {
    return image_.get();
}

Tech* GUIDrawer::fontTechnique() const {
    return font_.get();
}

void GUIDrawer::drawQuads(const Quad* quads, int32_t count, const SkinElement& element) {
    if (!image_ || !g_render) return;
    for (int32_t first = 0; first < count; first += maxQuadsPerDraw) {
        const int32_t batch = std::min(count - first, maxQuadsPerDraw);
        image_->setTexture("tBase", element.texture.get());
        image_->apply(0, false);
        // Only the vertex pointer moves on, so indices start at 0 in each batch: 2500 quads go out
        // as 1000, 1000 and 500.
        g_render->drawIndexedUP(0, uint32_t(2 * batch), indices_.data(), uint32_t(4 * batch),
                                quads + first);
    }
}

namespace {

Quad makeQuad(uint32_t colour, float left, float top, float right, float bottom, float u,
              float v, float du, float dv) {
    // Edges are snapped, not sizes, so neighbours sharing an edge at 10.4 both put it at 11 and
    // leave no gap.
    left = snapped(left);
    top = snapped(top);
    right = snapped(right);
    bottom = snapped(bottom);
    return {{{left, top, 0, 1, colour, u, v},
             {right, top, 0, 1, colour, u + du, v},
             {left, bottom, 0, 1, colour, u, v + dv},
             {right, bottom, 0, 1, colour, u + du, v + dv}}};
}

}  // namespace

Quad stretchedQuad(uint32_t colour, const SkinElement& element, float x, float y, float width,
                   float height) {
    return makeQuad(colour, x, y, x + width, y + height, element.u, element.v, element.du,
                    element.dv);
}

int32_t GUIDrawer::drawImage(uint32_t colour, std::vector<Quad>& quads, const SkinElement& element,
                             float x, float y, float width, float height, bool tileX,
                             bool tileY) {
    // Written as negations so that NaN is rejected too.
    if (!(width > 0) || !(height > 0)) return 0;
    // A tile without size would never reach the edge, and one below a pixel would make a quad
    // of every fraction of a pixel: such axes stretch.
    tileX = tileX && element.width >= 1;
    tileY = tileY && element.height >= 1;
    const float right = x + width, bottom = y + height;
    if (!tileX && !tileY) {
        quads.push_back(stretchedQuad(colour, element, x, y, width, height));
        return 1;
    }
    int32_t count = 0;
    float ty = y, rowBottom = 0;
    do {
        // An axis that is not tiled takes its whole span in one step, so its loop runs once.
        rowBottom = tileY ? ty + element.height : bottom;
        float th = rowBottom - ty, dv = element.dv;
        // The last tile is cut together with its texture span: a height of 25 with 10-pixel tiles
        // gives rows of 10, 10 and 5, the last with g = 0.5 and half of dv.
        if (ty + th > bottom) {
            const float g = (bottom - ty) / th;
            th *= g;
            dv *= g;
        }
        float tx = x, tileRight = 0;
        do {
            tileRight = tileX ? tx + element.width : right;
            float tw = tileRight - tx, du = element.du;
            if (tx + tw > right) {
                const float f = (right - tx) / tw;
                tw *= f;
                du *= f;
            }
            quads.push_back(makeQuad(colour, tx, ty, tx + tw, ty + th, element.u, element.v, du, dv));
            ++count;
            tx += tw;
        } while (right > tileRight);
        // rowBottom is the uncut edge, so a cut row, or one ending exactly at the bottom, is the
        // last.
        ty += th;
    } while (bottom > rowBottom);
    return count;
}

}  // namespace GUI
