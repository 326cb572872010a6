/*
 * Turns mouse hooks into hover and pressed flags, and those flags into one image quad with a
 * caption over it. The hooks change flags and invalidate; rebuild then places the caption, picks
 * image and colour through updateState and builds the quad that draw submits. Clicks reach the
 * subscribers through fireClick, either from onClick or repeatedly from update while the button is
 * held with autoRepeat on.
 */
#include "ui/Button.h"

#include "ui/Opacity.h"

namespace GUI {

Button::Button() {
    textRun.align = 1;
}

Button::~Button() = default;

void Button::setImages(const SkinElement& normalImage, const SkinElement& pressedImage,
                       const SkinElement& hoverImage, const SkinElement& disabledImage) {
    // The order must follow State, because updateState uses the state as the index.
    images = {normalImage, pressedImage, hoverImage, disabledImage};
    invalidate();
}

void Button::copyStyle(const Button& other) {
    imageRect = other.imageRect;
    setFont(other.fontName());
    textRun.size = other.textRun.size;
    textRun.align = other.textRun.align;
    textOffsetX = other.textOffsetX;
    textOffsetY = other.textOffsetY;
    images = other.images;
    colourText = other.colourText;
    tintImage = other.tintImage;
    // The top byte is dropped, so 0xff888888 is stored as 0x888888.
    for (size_t state = 0; state < stateCount; ++state)
        colours[state] = other.colours[state] & 0xffffff;
    invalidate();
    setSize(other.width(), other.height());
}

bool Button::fireClick() {
    return clickSubscribers.notify(this);
}

void Button::updateState() {
    State state = normal;
    if (!enabled)
        state = disabled;
    else if (pressed)
        state = pressedState;
    else if (hover)
        state = hoverState;
    currentImage_ = &images[state];
    currentColour_ = colours[state];
    // A state without its own picture shows the normal one but keeps its own colour.
    if (!currentImage_->texture) currentImage_ = &images[normal];
    if (colourText) {
        colour = currentColour_ & 0xffffff;
        invalidate();
    }
    // The caption has taken its colour by now, so white affects the image alone.
    if (!tintImage) currentColour_ = 0xffffff;
    currentColour_ = withOpacity(*this, currentColour_);
}

void Button::layoutCaption() {
    // A 30-pixel text in a 40-pixel button starts 5 pixels down.
    textOffsetY = (height() - textRun.size) * 0.5f;
    invalidate();
    layoutText();
}

void Button::rebuild() {
    layoutCaption();
    updateState();
    const Point corner = getAbsolutePosition();
    float x = corner.x, y = corner.y, w = width(), h = height();
    if (imageRect.width != 0 || imageRect.height != 0) {
        x += imageRect.x;
        y += imageRect.y;
        w = imageRect.width;
        h = imageRect.height;
    }
    quad_ = stretchedQuad(currentColour_, *currentImage_, x, y, w, h);
}

void Button::draw(GUIDrawer* drawer) {
    if (drawer && currentImage_->texture) drawer->drawQuads(&quad_, 1, *currentImage_);
    StaticText::draw(drawer);
}

bool Button::onMouseDown() {
    if (!enabled || pressed) return false;
    repeating = false;
    repeatTimer = 0;
    pressed = true;
    invalidate();
    return true;
}

bool Button::onMouseUp() {
    if (!enabled || !pressed) return false;
    pressed = false;
    invalidate();
    return true;
}

bool Button::onClick() {
    return enabled && fireClick();
}

bool Button::onMouseEnter() {
    if (!enabled) return false;
    hover = true;
    invalidate();
    return BaseComponent::onMouseEnter();
}

bool Button::onMouseLeave() {
    if (!enabled) return false;
    hover = false;
    invalidate();
    return BaseComponent::onMouseLeave();
}

void Button::update(float dt) {
    // A button's children are not updated.
    if (!pressed || !autoRepeat) return;
    repeatTimer += dt;
    if (!repeating) {
        // Passing the delay fires nothing itself. With a delay of 1 second, a timer at 1.25 keeps
        // 0.25 towards the first interval. A call fires at most one click.
        if (repeatTimer > repeatDelay) {
            repeatTimer -= repeatDelay;
            repeating = true;
        }
    } else if (repeatTimer > repeatInterval) {
        repeatTimer -= repeatInterval;
        fireClick();
    }
}

}  // namespace GUI
