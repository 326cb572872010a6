#pragma once

#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "render/NuboFontImpl.h"

#include <gtest/gtest.h>

#include <string>

// Fails the test for every character of the text that the font, loaded already, cannot draw in
// the style the widgets use: a text the game shows must never lose a letter.
inline void expectDrawable(const std::u16string& text,
                           const std::string& font = "font\\gameFont") {
    const Base::RCRef<ResFont> resource = ResourceMgr::instance().getFont(font, true);
    const auto* loaded =
        resource ? dynamic_cast<const NuboFontImpl*>(resource->font.get()) : nullptr;
    ASSERT_NE(loaded, nullptr) << "no font \"" << font << "\"";
    TextRun run;
    run.text = text;
    run.style = "main";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') continue;
        float kerning = 0;
        EXPECT_NE(loaded->findGlyph(run, i, kerning), nullptr)
            << "\"" << font << "\" has no glyph U+" << std::hex << int(text[i]) << " at "
            << std::dec << i;
    }
}
