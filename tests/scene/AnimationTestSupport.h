#pragma once

#include "core/base/Event.h"
#include "scene/ANIMATION.h"

#include <functional>
#include <string>
#include <vector>

// A small skeleton: "root" (index 0) with children "arm" and "leg"; "hand" under "arm".
std::vector<IJoint> smallSkeleton();
// Shares the given objects as definitions.
JointDefinitions share(const std::vector<IJoint>& objects);

IAnim::Clip clipOf(float start, float end, std::vector<IAnim::TimeEvent> events = {});

// Records the names of the time events it hears, and whether the source was the expected one.
class TimeEventRecorder : public Base::RCObject {
public:
    void receive(Base::RCRef<Base::Event>& event) {
        auto& time = static_cast<IAnim::EventTime&>(*event);
        heard.push_back(time.name);
        if (onEvent) onEvent(time);
    }
    void listenTo(IAnim& animation) {
        animation.addListener(IAnim::EventTime::staticClassInfo(),
                              Base::EventHandler::of<&TimeEventRecorder::receive>(this));
    }

    std::vector<std::string> heard;
    std::function<void(IAnim::EventTime&)> onEvent;
};
