#pragma once

#include "app/Application.h"
#include "core/base/Vector3.h"
