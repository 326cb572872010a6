#pragma once

#include "ui/GUIDrawer.h"
#include "ui/SkinElement.h"
#include "ui/StaticText.h"
#include "ui/Subscribers.h"

#include <array>
#include <cstdint>

namespace GUI {

// A caption over one of four state images, with click subscribers and an optional auto-repeat
// while held.
class Button : public StaticText {
public:
    enum State { normal, pressedState, hoverState, disabled, stateCount };

    // An image placed away from the component rectangle, used when width and height are not
    // both 0.
    struct ImageRect {
        float x = 0, y = 0, width = 0, height = 0;
    };

    Button();
    ~Button() override;

    void update(float dt) override;
    bool onMouseDown() override;
    bool onMouseUp() override;
    bool onClick() override;
    bool onMouseEnter() override;
    bool onMouseLeave() override;
    void draw(GUIDrawer* drawer) override;
    void rebuild() override;
    // Centres the caption vertically and lays it out.
    virtual void layoutCaption();
    // Chooses the image and colour of the current state.
    virtual void updateState();

    void setImages(const SkinElement& normalImage, const SkinElement& pressedImage,
                   const SkinElement& hoverImage, const SkinElement& disabledImage);
    // Takes the other's looks: font, text size and layout, offsets, images, colours, flags, size.
    void copyStyle(const Button& other);
    // True when a click subscriber handled it.
    bool fireClick();

    const SkinElement& currentImage() const { return *currentImage_; }
    uint32_t currentColour() const { return currentColour_; }
    const Quad& quad() const { return quad_; }

    SubscriberContainer<bool, Button*> clickSubscribers;
    bool enabled = true;
    bool hover = false;
    bool pressed = false;  // for a list row in selection mode: selected
    std::array<SkinElement, stateCount> images{};
    std::array<uint32_t, stateCount> colours = {0xffffff, 0xffffff, 0xffffff, 0x888888};
    bool colourText = true;  // the state colour also colours the caption
    bool tintImage = true;   // when false the image is drawn white
    ImageRect imageRect;
    bool autoRepeat = false;
    bool repeating = false;  // the initial delay has passed
    float repeatDelay = 1.0f;
    float repeatInterval = 0.01f;
    float repeatTimer = 0;

private:
    const SkinElement* currentImage_ = &images[normal];
    uint32_t currentColour_ = 0;
    Quad quad_{};
};

}  // namespace GUI
