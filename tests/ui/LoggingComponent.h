/*
 * Records which hooks a component receives and lets a test choose the answers. Each overridden
 * hook passes its text to note, which logs it and looks it up in handles; components given the
 * same log show the order of calls between them.
 */
#pragma once

#include "ui/BaseComponent.h"

#include <string>
#include <vector>

// A component that writes each hook it gets as "<name> <hook>" and answers the hooks listed in
// handles with true.
class LoggingComponent : public GUI::BaseComponent {
public:
    LoggingComponent(std::vector<std::string>& log, const char* name, float x = 0, float y = 0,
                     float width = 100, float height = 100)
        : log_(log) {
        setName(name);
        setPosition(x, y);
        setSize(width, height);
    }

    bool onMouseDown() override { return note("down"); }
    bool onMouseUp() override { return note("up"); }
    bool onClick() override { return note("click"); }
    // The code is part of the text, so handling Enter takes the entry "key 13".
    bool onKey(int code) override { return note("key " + std::to_string(code)); }
    bool onActivate() override { return note("activate"); }
    bool onDeactivate() override { return note("deactivate"); }
    bool onResize() override { return note("resize"); }
    bool onMouseEnter() override { return note("enter"); }
    bool onMouseLeave() override { return note("leave"); }
    void rebuild() override { note("rebuild"); }
    void draw(GUI::GUIDrawer*) override { note("draw"); }

    // Entries must match the hook's text exactly. An entry for "rebuild" or "draw" has no effect,
    // since those return nothing.
    std::vector<std::string> handles;

private:
    bool note(const std::string& hook) {
        log_.push_back(name() + " " + hook);
        for (const std::string& handled : handles)
            if (handled == hook) return true;
        return false;
    }

    // Held by reference, so the log must outlive the component.
    std::vector<std::string>& log_;
};
