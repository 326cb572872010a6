#include "SampleCityMeshes.h"
#include "SideBySide.h"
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

// A car's body box and its four tyres against a city's district meshes, as one physics step
// collides them: through the meshes' query trees, and by testing every triangle, side by side.
namespace {

struct Box {
    Vector3 min, max;

    bool meets(const Box& other) const {
        return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y &&
               max.y >= other.min.y && min.z <= other.max.z && max.z >= other.min.z;
    }
};

Box boxOf(const GeomShape& shape) {
    Box box;
    shape.computeAABB(shape.transform, box.min, box.max);
    return box;
}

// The district meshes of a city size as the physics collides with them, with their boxes.
struct City {
    explicit City(const SampleCityMeshes& meshes) : meshes(meshes) {
        for (const std::shared_ptr<IGEO>& geometry : meshes.meshes) {
            Base::RCRef<GeomBSP> mesh(new GeomBSP);
            mesh->geometry = dynamic_cast<LevelGeometry*>(geometry.get());
            bspMeshes.push_back(mesh);
            boxes.push_back(boxOf(*mesh));
        }
    }

    const SampleCityMeshes& meshes;
    std::vector<Base::RCRef<GeomBSP>> bspMeshes;
    std::vector<Box> boxes;
};

const City& city(int64_t size) {
    static const City small(cityOfSize(0)), district(cityOfSize(1)), whole(cityOfSize(2));
    return size == 0 ? small : size == 1 ? district : whole;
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

// 200 cars on the streets of the city's districts, turned any way.
std::vector<Car> parkCars(const SampleCityMeshes& meshes) {
    std::mt19937 random(3);
    const Builder::GroundRect& ground = meshes.ground;
    std::uniform_real_distribution<float> alongX(ground.minX, ground.maxX),
        alongZ(ground.minZ, ground.maxZ), turn(-3.1f, 3.1f);
    std::vector<Car> list;
    while (list.size() < 200) {
        Vector2 spot{alongX(random), alongZ(random)};
        if (!meshes.plan.onStreet(spot)) continue;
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
}

const std::vector<Car>& cars(int64_t size) {
    static const std::vector<Car> small = parkCars(cityOfSize(0)),
                                  district = parkCars(cityOfSize(1)),
                                  whole = parkCars(cityOfSize(2));
    return size == 0 ? small : size == 1 ? district : whole;
}

void countContact(void* user, GeomShape*, GeomShape*, const GeomContact&) {
    ++*static_cast<int32_t*>(user);
}

// The collider's own test of one triangle, tried on every triangle of the city within the
// shape's reach whose plane the shape straddles.
template <class Collider>
class EveryTriangle : public Collider {
public:
    int32_t collideAll(GeomConvex& convex, const SampleCityMeshes& city) {
        Transform frame = convex.worldTransform(convex.transform);
        Transform toShape = frame.inverse();
        this->setup(convex);
        const Vector3 half = this->reach() * frame.matrix.absolute();
        const Vector3 low = frame.translation - half, high = frame.translation + half;
        int32_t touching = 0;
        for (const auto& triangle : city.triangles) {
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

// The 200 cars through the query trees, then by testing every triangle, in each iteration.
void carsOnCityTreeBesideEveryTriangle(benchmark::State& state) {
    const City& town = city(state.range(0));
    const std::vector<Car>& parked = cars(state.range(0));
    BoxBspCollider boxCollider;
    TrimSphereBspCollider tyreCollider;
    EveryTriangle<BoxBspCollider> boxEveryTriangle;
    EveryTriangle<TrimSphereBspCollider> tyreEveryTriangle;
    const SideBySideTimes times = runSideBySide(
        state,
        [&] {
            int32_t contacts = 0;
            // As the broad phase pairs them: each shape with the meshes whose boxes its box meets.
            for (const Car& car : parked)
                for (size_t m = 0; m < town.bspMeshes.size(); ++m) {
                    GeomBSP* mesh = town.bspMeshes[m].get();
                    if (boxOf(*car.body).meets(town.boxes[m]))
                        boxCollider.collide(car.body.get(), mesh, countContact, &contacts);
                    for (const auto& tyre : car.tyres)
                        if (boxOf(*tyre).meets(town.boxes[m]))
                            tyreCollider.collide(tyre.get(), mesh, countContact, &contacts);
                }
            benchmark::DoNotOptimize(contacts);
        },
        [&] {
            int32_t contacts = 0;
            for (const Car& car : parked) {
                contacts += boxEveryTriangle.collideAll(*car.body, town.meshes);
                for (const auto& tyre : car.tyres)
                    contacts += tyreEveryTriangle.collideAll(*tyre, town.meshes);
            }
            benchmark::DoNotOptimize(contacts);
        });
    state.SetLabel(town.meshes.label());
    const double cars = double(state.iterations() * parked.size());
    state.counters["cars/s"] = cars / times.measured.wall;
    state.counters["every triangle cars/s"] = cars / times.reference.wall;
}

}  // namespace

// Sizes 0 to 2: the small city, one district of the sample city, the whole sample city.
BENCHMARK(carsOnCityTreeBesideEveryTriangle)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
