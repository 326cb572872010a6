// Which image and colours a button shows in each state.
#include "ui/Button.h"

#include "WidgetFixture.h"

namespace {

// Holds one button with a different image and colour for each state. The tests set the state flags
// directly and call rebuild(), then compare the image, the colours and the corners of the quad,
// without drawing anything.
class ButtonStateTest : public WidgetTest {
protected:
    ButtonStateTest() {
        // Images and colours share one order: normal, pressed, hover, disabled. The state
        // constants of GUI::Button index both arrays.
        button.setImages(element("normal"), element("pressed"), element("hover"),
                         element("disabled"));
        button.colours = {0x111111, 0x222222, 0x333333, 0x888888};
        button.setSize(40, 20);
    }

    // The state's element, told apart by its texture rectangle.
    std::string shown() const {
        // Works only while the four skin elements differ in u or v; two with the same pair would
        // both be reported under the earlier name. "?" means that the current image is none of
        // them.
        for (const char* name : {"normal", "pressed", "hover", "disabled"}) {
            const GUI::SkinElement& e = element(name);
            if (button.currentImage().u == e.u && button.currentImage().v == e.v) return name;
        }
        return "?";
    }

    GUI::Button button;
};

TEST_F(ButtonStateTest, StateTable) {
    struct Case {
        bool enabled, pressed, hover, imagePresent;
        const char* image;
        uint32_t colour;
    };
    const Case cases[] = {
        {true, false, false, true, "normal", 0x111111},
        {true, true, false, true, "pressed", 0x222222},
        {true, false, true, true, "hover", 0x333333},
        {true, true, true, true, "pressed", 0x222222},  // pressed wins over hover
        {false, false, false, true, "disabled", 0x888888},
        {false, true, true, true, "disabled", 0x888888},
        // A state image without texture shows the normal image in the state's colour.
        {true, true, false, false, "normal", 0x222222},
        {true, false, true, false, "normal", 0x333333},
        {false, false, false, false, "normal", 0x888888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.pressed << c.hover << c.imagePresent);
        // Set again for each case, because a case without an image drops a texture and the next
        // one would inherit the gap.
        button.setImages(element("normal"), element("pressed"), element("hover"),
                         element("disabled"));
        // The expected precedence: disabled beats pressed, and pressed beats hover.
        const int state = !c.enabled ? GUI::Button::disabled
                          : c.pressed ? GUI::Button::pressedState
                          : c.hover   ? GUI::Button::hoverState
                                      : GUI::Button::normal;
        if (!c.imagePresent) button.images[size_t(state)].texture.reset();
        button.enabled = c.enabled;
        button.pressed = c.pressed;
        button.hover = c.hover;
        for (bool colourText : {true, false}) {
            button.colourText = colourText;
            // A colour that no state uses, so it shows whether rebuild() wrote to it. With
            // colourText the text takes the state's colour, without it this value stays; the image
            // is tinted in both rounds.
            button.colour = 0xabcdef;
            button.rebuild();
            EXPECT_EQ(shown(), c.image);
            // The state colours carry no alpha; at full scale the top byte becomes 0xff.
            EXPECT_EQ(button.currentColour(), 0xff000000 | c.colour);
            EXPECT_EQ(button.colour, colourText ? c.colour : 0xabcdefu);
            for (const GUI::QuadVertex& corner : button.quad().corners)
                EXPECT_EQ(corner.colour, 0xff000000 | c.colour);
        }
    }
}

TEST_F(ButtonStateTest, WithoutTintTheImageIsWhiteAtTheComponentsAlphaAndTheTextKeepsTheColour) {
    auto* window = new GUI::BaseComponent;
    // The button keeps its own scale, so the half that shows up in its alpha comes from the
    // parent.
    window->setScale(0.5f);
    auto* held = new GUI::Button;
    window->addChild(held);
    held->setImages(element("normal"), element("pressed"), element("hover"), element("disabled"));
    held->colours[GUI::Button::hoverState] = 0x336699;
    held->hover = true;
    held->tintImage = false;
    held->rebuild();
    EXPECT_EQ(held->currentColour(), 0x7fffffffu);  // trunc(0.5 x 255) = 127
    EXPECT_EQ(held->quad().corners[0].colour, 0x7fffffffu);
    // The text colour is the plain state colour, without the alpha that the image gets.
    EXPECT_EQ(held->colour, 0x336699u);
    delete window;
}

TEST_F(ButtonStateTest, TheImageGoesToTheOverrideRectangleWhenItHasASize) {
    button.setPosition(100, 50);
    button.rebuild();
    // Corner 0 is the top left and corner 3 the bottom right: 100 + 40 = 140 and 50 + 20 = 70.
    EXPECT_EQ(button.quad().corners[0].x, 100);
    EXPECT_EQ(button.quad().corners[3].x, 140);
    EXPECT_EQ(button.quad().corners[3].y, 70);
    // A width alone is enough for the rectangle to count. It is relative to the button, so x runs
    // from 100 + 5 = 105 to 115, and with a height of 0 both y values are 50 + 6 = 56.
    button.imageRect = {5, 6, 10, 0};
    button.rebuild();
    EXPECT_EQ(button.quad().corners[0].x, 105);
    EXPECT_EQ(button.quad().corners[0].y, 56);
    EXPECT_EQ(button.quad().corners[3].x, 115);
    EXPECT_EQ(button.quad().corners[3].y, 56);
}

TEST_F(ButtonStateTest, DefaultsOfTheWidgets) {
    GUI::Button fresh;
    EXPECT_EQ(fresh.textRun.align, 1);
    EXPECT_EQ(fresh.textRun.size, 24);
    EXPECT_EQ(fresh.textRun.style, "main");
    EXPECT_TRUE(fresh.textRun.language.empty());
    EXPECT_EQ(fresh.fontName(), "gameFont");
    EXPECT_NE(fresh.font(), nullptr);
    EXPECT_EQ(fresh.colour, 0xffffffu);
    EXPECT_TRUE(fresh.enabled && fresh.colourText && fresh.tintImage);
    EXPECT_FALSE(fresh.hover || fresh.pressed || fresh.autoRepeat || fresh.repeating);
    // Only the disabled state has a colour of its own; the others are white and leave an image's
    // colours unchanged.
    EXPECT_EQ(fresh.colours, (std::array<uint32_t, 4>{0xffffff, 0xffffff, 0xffffff, 0x888888}));
    // The short-frame test in AutoRepeatTest sets no times and relies on these two defaults, so
    // changing them moves the frame of its first click.
    EXPECT_EQ(fresh.repeatDelay, 1.0f);
    EXPECT_EQ(fresh.repeatInterval, 0.01f);
    for (const GUI::SkinElement& image : fresh.images) EXPECT_FALSE(image.texture);
    GUI::StaticText text;
    EXPECT_EQ(text.textRun.align, 0);
    EXPECT_EQ(text.textOffsetX, 0);
    EXPECT_EQ(text.textOffsetY, 0);
}

TEST_F(ButtonStateTest, CopyStyleTakesTheLooksAndTheSize) {
    GUI::Button source;
    source.setFont("mapFont");
    source.textRun.size = 30;
    source.textRun.align = 2;
    source.textOffsetX = 3;
    source.textOffsetY = 4;
    // Shifted by one place against the fixture's button, so an image that was not copied would
    // differ from the source's.
    source.setImages(element("pressed"), element("hover"), element("disabled"), element("normal"));
    // The first two have a non-zero top byte, which the copy must drop: 0xff123456 arrives as
    // 0x123456.
    source.colours = {0xff123456, 0x01234567, 0x00111111, 0x00222222};
    source.colourText = false;
    source.tintImage = false;
    source.imageRect = {1, 2, 3, 4};
    source.setSize(120, 30);
    button.copyStyle(source);
    EXPECT_EQ(button.fontName(), "mapFont");
    EXPECT_EQ(button.font(), source.font());
    EXPECT_EQ(button.textRun.size, 30);
    EXPECT_EQ(button.textRun.align, 2);
    EXPECT_EQ(button.textOffsetX, 3);
    EXPECT_EQ(button.textOffsetY, 4);
    EXPECT_EQ(button.images[0].u, source.images[0].u);
    EXPECT_EQ(button.images[3].texture, source.images[3].texture);
    EXPECT_EQ(button.colours, (std::array<uint32_t, 4>{0x123456, 0x234567, 0x111111, 0x222222}));
    EXPECT_FALSE(button.colourText || button.tintImage);
    EXPECT_EQ(button.imageRect.height, 4);
    EXPECT_EQ(button.width(), 120);
    EXPECT_EQ(button.height(), 30);
    // The geometry is invalid after the copy, so the next drawTree() rebuilds the quad with the
    // new looks and size.
    EXPECT_FALSE(button.isGeometryValid());
}

}  // namespace
