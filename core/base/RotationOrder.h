#pragma once

#include "core/base/Matrix3.h"
#include "core/base/Quaternion.h"
#include "core/base/Vector3.h"

// The six Euler orders, named by the order in which the axes are applied to a vector; the index
// is the one stored in the data. Angles are always passed as (x, y, z) whatever the order.
enum class RotationOrder : int { XYZ = 0, YZX = 1, ZXY = 2, XZY = 3, YXZ = 4, ZYX = 5 };

// An order read from data; throws Base::Errors::Simple when the index is not 0 to 5.
RotationOrder rotationOrderFromIndex(int index);

Quaternion eulerToQuat(RotationOrder order, float x, float y, float z);
Matrix3 eulerToMatrix(RotationOrder order, float x, float y, float z);
// Returns false at gimbal lock, where one of the outer angles is set to 0 and the other takes
// the whole turn.
bool matrixToEuler(RotationOrder order, const Matrix3& m, Vector3& angles);
bool quatToEuler(RotationOrder order, const Quaternion& q, Vector3& angles);
