#pragma once

#include "render/ITransform.h"

// The sample's box with a lit sign, "glob\signBox", which the start-up makes: its scene is shown
// with a car's scene flags (it casts and takes shadows) while its entity is live.
class SignBox {
public:
    SignBox() = default;
    SignBox(const SignBox&) = delete;
    SignBox& operator=(const SignBox&) = delete;
    ~SignBox() { hide(); }

    // Adds the scene once the entity is live; takes it away when the entity is gone.
    void update();
    void hide();

private:
    Base::RCRef<Node::ITransform> shown_;
};
