/*
 * Registers the link and unlink event classes beneath their shared base.
 */
#include "render/NodeEvents.h"

BASE_REGISTER_CLASS(Node::EventNode, "EventNode", Base::Event)
BASE_REGISTER_CLASS(Node::EventNodeLink, "EventNodeLink", Node::EventNode)
BASE_REGISTER_CLASS(Node::EventNodeUnlink, "EventNodeUnlink", Node::EventNode)
