#pragma once

#include "core/base/Name.h"
#include "render/IDrawable.h"
