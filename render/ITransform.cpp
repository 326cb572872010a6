/*
 * Registers the node interface by its qualified name, based on Entity.
 */
#include "render/ITransform.h"

BASE_REGISTER_CLASS(Node::ITransform, "Node::ITransform", Entity)
