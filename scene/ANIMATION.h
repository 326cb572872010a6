#pragma once

#include "scene/IAnim.h"

// What an animation resource (ResAnimR) holds.
class ANIMATION : public IAnim {};
