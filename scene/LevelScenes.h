#pragma once

#include "scene/Camera.h"
#include "scene/ITransform.h"

#include <string>
#include <vector>

// The scenes of a level as the scene manager draws them until the level code exists: the scene
// entity of one instance name and the location scenes that its "level_loc" nodes name, beside it
// in the same folder ("level1\city" names "level1\<district>").
class LevelScenes {
public:
    // Adds the scenes of that instance to the scene manager as static occluders and shadow
    // receivers, once; a different root instance replaces those shown before. The root scene,
    // null while it is not there (then nothing is shown).
    Base::RCRef<Node::ITransform> show(const std::string& instance);
    // The same for a root scene made otherwise, its locations found in that folder ("level1\\").
    void show(const Base::RCRef<Node::ITransform>& root, const std::string& folder);
    // The scene entity of an instance name, null when there is none.
    static Base::RCRef<Node::ITransform> sceneOf(const std::string& instance);
    // The scenes shown, the root first.
    const std::vector<Base::RCRef<Node::ITransform>>& scenes() const { return scenes_; }
    // The node named "camera" in the root scene, null without one.
    static Base::RCRef<Node::Camera> camera(Node::ITransform& root);

private:
    void removeAll();

    std::vector<Base::RCRef<Node::ITransform>> scenes_;  // the root first
};
