/*
 * Builds small animation inputs in memory, with parents given as indices into the same list and
 * placed before their children.
 */
#include "scene/AnimationTestSupport.h"

#include <memory>

std::vector<IJoint> smallSkeleton() {
    std::vector<IJoint> objects(4);
    objects[0].name = "root";
    objects[1].name = "arm";
    objects[1].parent = 0;
    objects[2].name = "hand";
    objects[2].parent = 1;
    objects[3].name = "leg";
    objects[3].parent = 0;
    return objects;
}

JointDefinitions share(const std::vector<IJoint>& objects) {
    JointDefinitions definitions;
    // Each definition is a new copy, so later changes to the given objects do not reach it.
    for (const IJoint& object : objects) definitions.push_back(std::make_shared<IJoint>(object));
    return definitions;
}

IAnim::Clip clipOf(float start, float end, std::vector<IAnim::TimeEvent> events) {
    IAnim::Clip clip;
    clip.start = start;
    clip.end = end;
    clip.events = std::move(events);
    return clip;
}
