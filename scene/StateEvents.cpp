/*
 * Registers the event classes that diagrams look up by name.
 */
#include "scene/StateEvents.h"

BASE_REGISTER_CLASS(EventEnter, "Enter", Base::Event)
BASE_REGISTER_CLASS(EventExit, "Exit", Base::Event)
BASE_REGISTER_CLASS(EventAbort, "Abort", Base::Event)
