#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Event.h"
#include "render/ITransform.h"

namespace Node {

// Changes of a subtree, announced at the node that changed and then at each of its ancestors.
// parent names the node that gained or lost the child, the sender the node whose listeners are
// called. Every firing of a node reuses its sender's one event object.
class EventNode : public Base::Event {
    BASE_OBJECT(EventNode)
public:
    ~EventNode() override = 0;

    Base::RCRef<ITransform> parent;
    Base::RCRef<ITransform> child;  // released before parent
};

inline EventNode::~EventNode() = default;

class EventNodeLink : public EventNode {
    BASE_OBJECT(EventNodeLink)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventNodeLink(*this); }
};

class EventNodeUnlink : public EventNode {
    BASE_OBJECT(EventNodeUnlink)
public:
    Base::RCRef<Base::Object> clone() const override { return new EventNodeUnlink(*this); }
};

}  // namespace Node
