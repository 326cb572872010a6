/*
 * Shows a run of text through a font fetched from the resource manager. The setters store their
 * value and invalidate; rebuild lays the run out in the component's absolute rectangle, and draw
 * sets the colour and paints. The layout lives in the font object, not here, so a rebuild has to
 * come before each draw.
 */
#include "ui/StaticText.h"

#include "core/res/ResourceMgr.h"
#include "render/AFNSERV.h"
#include "render/IRender.h"
#include "ui/GUIDrawer.h"
#include "ui/Opacity.h"

#include <array>
#include <cstring>

namespace GUI {

namespace {

constexpr const char* defaultFont = "gameFont";

// Cut at the box edges on both axes.
constexpr int32_t clipMode = TextClip::cutHorizontally | TextClip::cutVertically;

}  // namespace

StaticText::StaticText() {
    textRun.style = "main";
    textRun.size = 24;
    setFont(defaultFont);
}

StaticText::~StaticText() = default;

void StaticText::setFont(const std::string& name) {
    font_ = ResourceMgr::instance().getFont("font\\" + name, true);
    fontName_ = name;
    // If the default is missing too, font_ stays null and canShow turns layout and drawing into
    // no-ops.
    if (!font_) {
        font_ = ResourceMgr::instance().getFont(std::string("font\\") + defaultFont, true);
        fontName_ = defaultFont;
    }
    invalidate();
}

void StaticText::setText(const char* text) {
    // Each byte is its own unit: the C library's multibyte conversion rejects bytes above 127.
    const size_t length = text ? strnlen(text, maxTextLength) : 0;
    textRun.text.assign(length, u'\0');
    // The unsigned cast stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9 where char is
    // signed.
    for (size_t i = 0; i < length; ++i)
        textRun.text[i] = char16_t(static_cast<unsigned char>(text[i]));
    invalidate();
}

void StaticText::setText(std::u16string_view text) {
    textRun.text = text.substr(0, maxTextLength);
    invalidate();
}

bool StaticText::canShow() const {
    return font_ && font_->font && !textRun.text.empty();
}

void StaticText::layoutText() {
    if (!canShow()) return;
    NuboFont& font = *font_->font;
    font.buildText(&textRun, 1, int32_t(sizeof(TextRun)));
    const Point corner = getAbsolutePosition();
    // Both edges shift, so the width holds: corner 100, offset 4 and width 50 give 104 to 154.
    const float left = corner.x + textOffsetX, right = left + width();
    const float top = corner.y, bottom = corner.y + height();
    const std::array<float, 12> box = {left,  top,    0, right, top,    0,
                                       right, bottom, 0, left,  bottom, 0};
    float textHeight = 0;
    font.layout(box.data(), &textHeight);
}

void StaticText::rebuild() {
    layoutText();
}

void StaticText::draw(GUIDrawer* drawer) {
    if (!canShow() || !drawer) return;
    const uint32_t argb = withOpacity(*this, colour);
    Tech* technique = drawer->fontTechnique();
    if (technique) {
        // Shaders take alpha, red, green, blue as fractions, so 0x80ff0000 gives about (0.5, 1, 0,
        // 0); otherwise, or without a renderer, the packed integer is passed.
        if (g_render && g_render->getCapsLevel() > 0)
            technique->setVector4("fontColor", float(argb >> 24) / 255.0f,
                                  float(argb >> 16 & 0xff) / 255.0f,
                                  float(argb >> 8 & 0xff) / 255.0f, float(argb & 0xff) / 255.0f);
        else
            technique->setInt("ffpFontColor", int32_t(argb));
    }
    if (font_->service) font_->service->setTechnique(technique);
    font_->font->draw(textOffsetY, clipMode);
    // The font keeps only the last laid-out run: lay this one out again before its next draw.
    invalidate();
}

}  // namespace GUI
