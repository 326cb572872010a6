#pragma once

#include "render/IDrawable.h"
#include "scene/Mesh.h"
