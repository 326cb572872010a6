#pragma once

#include "core/base/RCObject.h"
#include "core/res/ResourceTypes.h"
#include "render/NuboFont.h"
#include "ui/BaseComponent.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace GUI {

// A line or block of text in one font and colour. Whoever changes a field invalidates the
// geometry.
class StaticText : public BaseComponent {
public:
    static constexpr size_t maxTextLength = 4999;

    StaticText();
    ~StaticText() override;

    void draw(GUIDrawer* drawer) override;
    void rebuild() override;

    // The font "font\" + name; a font that cannot be found gives "gameFont".
    void setFont(const std::string& name);
    const std::string& fontName() const { return fontName_; }
    ResFont* font() const { return font_.get(); }
    // One 16-bit unit per byte, bytes above 127 as Latin-1; at most maxTextLength units.
    void setText(const char* text);
    // At most maxTextLength units.
    void setText(std::u16string_view text);

    uint32_t colour = 0xffffff;  // RGB; the top byte is ignored
    // x shifts the layout rectangle; y is the vertical offset of the draw.
    float textOffsetX = 0, textOffsetY = 0;
    TextRun textRun;

protected:
    // Lays the run out into the component's rectangle; nothing without a font or text.
    void layoutText();

private:
    bool canShow() const;

    std::string fontName_;
    Base::RCRef<ResFont> font_;
};

}  // namespace GUI
