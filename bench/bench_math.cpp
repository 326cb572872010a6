/*
 * Times a 4x4 matrix product, a transform inverse and a matrix-to-quaternion conversion, each on
 * fixed rotation angles. Inputs are built before the timed loop and passed through DoNotOptimize
 * on every pass, so the compiler can neither fold the result to a constant nor move the work out
 * of the loop.
 */
#include "core/base/Matrix4.h"
#include "core/base/Quaternion.h"
#include "core/base/RotationOrder.h"
#include "core/base/Transform.h"

#include <benchmark/benchmark.h>

namespace {

// The matrix and translation are the same whatever flags says, so runs with different flag words
// differ in the flags alone.
Transform sampleTransform(uint32_t flags) {
    Transform t;
    t.matrix = eulerToMatrix(RotationOrder::XYZ, 0.3f, -0.7f, 1.1f);
    t.translation = {1, 2, 3};
    t.flags = flags;
    return t;
}

void Matrix4Multiply(benchmark::State& state) {
    Matrix4 a = sampleTransform(Transform::All).toMatrix4();
    Matrix4 b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        Matrix4 product = a * b;
        benchmark::DoNotOptimize(product);
    }
}
BENCHMARK(Matrix4Multiply);

// Argument: the flag word, which picks the rigid or the general path.
void TransformInverse(benchmark::State& state) {
    Transform t = sampleTransform(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(t);
        Transform inverse = t.inverse();
        benchmark::DoNotOptimize(inverse);
    }
}
BENCHMARK(TransformInverse)->Arg(Transform::Rotated | Transform::Translated)->Arg(Transform::All);

void QuaternionFromMatrix(benchmark::State& state) {
    Matrix3 m = eulerToMatrix(RotationOrder::ZXY, 2.9f, 0.4f, -2.5f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        Quaternion q = matrixToQuat(m);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(QuaternionFromMatrix);

}  // namespace
