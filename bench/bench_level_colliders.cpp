#include "SampleCityMeshes.h"
#include "physics/BoxBspCollider.h"
#include "physics/GeomBSP.h"
#include "physics/GeomBox.h"
#include "physics/GeomTrimSphere.h"
#include "physics/TrimSphereBspCollider.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

// A car's body box and its four tyres against the sample city's district meshes, as one physics
// step collides them: through the meshes' query trees, and by testing every triangle.
namespace {

// The district meshes as the physics collides with them.
struct City : SampleCityMeshes {
    City() {
        for (const std::shared_ptr<IGEO>& geometry : meshes) {
            Base::RCRef<GeomBSP> mesh(new GeomBSP);
            mesh->geometry = dynamic_cast<LevelGeometry*>(geometry.get());
            bspMeshes.push_back(mesh);
        }
    }

    std::vector<Base::RCRef<GeomBSP>> bspMeshes;
};

const City& city() {
    static const City instance;
    return instance;
}

Transform placed(const Vector3& position, float yaw) {
    Transform t;
    t.setRotationY(yaw);
    t.translation = position;
    t.flags |= Transform::Translated;
    return t;
}

// A car at rest on a street: its body 2 cm into the road, its tyres 2 cm in.
struct Car {
    Base::RCRef<GeomBox> body{new GeomBox};
    std::array<Base::RCRef<GeomTrimSphere>, 4> tyres;
};

// 200 cars on the city's streets, turned any way.
const std::vector<Car>& cars() {
    static const auto made = [] {
        const Builder::CityPlan& plan = Builder::CityPlan::sample();
        std::mt19937 random(3);
        std::uniform_real_distribution<float> ground(-95, 95), turn(-3.1f, 3.1f);
        std::vector<Car> list;
        while (list.size() < 200) {
            Vector2 spot{ground(random), ground(random)};
            if (!plan.onStreet(spot)) continue;
            float yaw = turn(random);
            Car car;
            car.body->extents.halfExtents = {0.9f, 0.4f, 2.2f};
            car.body->setTransform(placed({spot.x, 0.38f, spot.y}, yaw));
            const Vector3 wheels[4] = {{-0.8f, 0.28f, 1.4f},
                                       {0.8f, 0.28f, 1.4f},
                                       {-0.8f, 0.28f, -1.4f},
                                       {0.8f, 0.28f, -1.4f}};
            for (size_t w = 0; w < 4; ++w) {
                car.tyres[w] = new GeomTrimSphere;
                car.tyres[w]->setDimensions(0.3f, 0.1f);
                car.tyres[w]->setAxis({1, 0, 0});
                Transform frame = placed({spot.x, 0, spot.y}, yaw);
                frame.translation = wheels[w] * frame.matrix + frame.translation;
                car.tyres[w]->setTransform(frame);
            }
            list.push_back(car);
        }
        return list;
    }();
    return made;
}

void countContact(void* user, GeomShape*, GeomShape*, const GeomContact&) {
    ++*static_cast<int32_t*>(user);
}

// The collider's own test of one triangle, tried on every triangle of the city within the
// shape's reach whose plane the shape straddles.
template <class Collider>
class EveryTriangle : public Collider {
public:
    int32_t collideAll(GeomConvex& convex) {
        Transform frame = convex.worldTransform(convex.transform);
        Transform toShape = frame.inverse();
        this->setup(convex);
        const Vector3 half = this->reach() * frame.matrix.absolute();
        const Vector3 low = frame.translation - half, high = frame.translation + half;
        int32_t touching = 0;
        for (const auto& triangle : city().triangles) {
            const auto& [a, b, c] = triangle;
            if (std::max({a.x, b.x, c.x}) < low.x || std::min({a.x, b.x, c.x}) > high.x ||
                std::max({a.y, b.y, c.y}) < low.y || std::min({a.y, b.y, c.y}) > high.y ||
                std::max({a.z, b.z, c.z}) < low.z || std::min({a.z, b.z, c.z}) > high.z)
                continue;
            Vector3 v[3];
            for (int k = 0; k < 3; ++k) v[k] = transformPoint(toShape, triangle[size_t(k)]);
            NodePlane plane;
            plane.normal = (v[1] - v[0]).cross(v[2] - v[0]);
            plane.normalLength2 = plane.normal.dot(plane.normal);
            plane.d = plane.normal.dot(v[0]);
            if (plane.normalLength2 == 0 || !this->straddles(plane)) continue;
            GeomContact contact;
            touching += this->collideTriangle(plane, v, contact);
        }
        return touching;
    }
};

void BM_CarOnCityTree(benchmark::State& state) {
    BoxBspCollider boxCollider;
    TrimSphereBspCollider tyreCollider;
    for (auto _ : state) {
        int32_t contacts = 0;
        for (const Car& car : cars())
            for (const auto& mesh : city().bspMeshes) {
                boxCollider.collide(car.body.get(), mesh.get(), countContact, &contacts);
                for (const auto& tyre : car.tyres)
                    tyreCollider.collide(tyre.get(), mesh.get(), countContact, &contacts);
            }
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["cars/s"] =
        benchmark::Counter(double(state.iterations() * cars().size()), benchmark::Counter::kIsRate);
}

void BM_CarOnCityEveryTriangle(benchmark::State& state) {
    EveryTriangle<BoxBspCollider> boxCollider;
    EveryTriangle<TrimSphereBspCollider> tyreCollider;
    for (auto _ : state) {
        int32_t contacts = 0;
        for (const Car& car : cars()) {
            contacts += boxCollider.collideAll(*car.body);
            for (const auto& tyre : car.tyres) contacts += tyreCollider.collideAll(*tyre);
        }
        benchmark::DoNotOptimize(contacts);
    }
    state.counters["cars/s"] =
        benchmark::Counter(double(state.iterations() * cars().size()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_CarOnCityTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarOnCityEveryTriangle)->Unit(benchmark::kMillisecond);
