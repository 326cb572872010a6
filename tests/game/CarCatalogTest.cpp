/*
 * Writes car and petrol station payloads with the catalog writer and reads them back through the
 * game's readers, comparing fields and the number of bytes used. Damaged payloads are made by
 * cutting or altering good ones, and the reader's error must name the property and, where it got
 * that far, the record. Station rotations are compared with a product of single-axis matrices.
 */
#include "core/base/Errors.h"
#include "core/base/Matrix3.h"
#include "formats/GameCatalogWriter.h"
#include "game/CarCatalog.h"
#include "support/EncodedBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Values differ from record to record and from field to field, so that a swapped field or a
// skipped record shows. Number 0 costs 1000 and holds 30 of fuel; number 1 costs 2000 and holds
// 31.
Formats::CatalogCarDesc carNumbered(int32_t i) {
    const std::string name = "car" + std::to_string(i);
    return {1000.0f * float(i + 1),
            30.0f + float(i),
            0.01f * float(i + 1),
            0.25f + 0.01f * float(i),
            "car_" + name, "car\\" + name, name};
}

std::vector<uint8_t> carsBytes(const std::vector<Formats::CatalogCarDesc>& cars) {
    return encodedBytes([&](aostream& out) { Formats::writeCars(out, cars); });
}

std::vector<uint8_t> petrolBytes(const std::vector<Formats::StationDesc>& stations) {
    return encodedBytes([&](aostream& out) { Formats::writePetrol(out, stations); });
}

std::vector<CarCatalogEntry> readCars(const std::vector<uint8_t>& bytes) {
    aimstream in(bytes.data(), int32_t(bytes.size()));
    std::vector<CarCatalogEntry> cars = readCarCatalog(in);
    // The reader must stop exactly at the end; one that reads a field too few could otherwise
    // still return plausible cars.
    EXPECT_EQ(in.tell(), int32_t(bytes.size()));
    return cars;
}

// Catches one error type. Another type escapes and fails the test, and a read that succeeds gives
// "no error", which matches none of the expected beginnings.
std::string errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const Base::Errors::Unknown& error) {
        return error.what();
    }
    return "no error";
}

void expectNear(const Matrix3& a, const Matrix3& b) {
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-6f) << i << ", " << j;
}

}  // namespace

TEST(CarCatalog, CarsRoundTripWithTheirFirstValues) {
    // Zero is a valid count: the payload then holds no records and gives an empty list, not an
    // error.
    for (int32_t count : {0, 1, 7}) {
        SCOPED_TRACE(count);
        std::vector<Formats::CatalogCarDesc> written;
        for (int32_t i = 0; i < count; ++i) written.push_back(carNumbered(i));
        const std::vector<CarCatalogEntry> cars = readCars(carsBytes(written));
        ASSERT_EQ(cars.size(), size_t(count));
        for (size_t i = 0; i < cars.size(); ++i) {
            const CarCatalogEntry& car = cars[i];
            EXPECT_EQ(car.price, written[i].price);
            EXPECT_EQ(car.tankCapacity, written[i].tankCapacity);
            EXPECT_EQ(car.fuelConsumption, written[i].fuelConsumption);
            EXPECT_EQ(car.damageThreshold, written[i].damageThreshold);
            EXPECT_EQ(car.contextName, written[i].contextName);
            EXPECT_EQ(car.instanceName, written[i].instanceName);
            EXPECT_EQ(car.thirdName, written[i].thirdName);
            // The records made here set none of the values from here on; they are what a car
            // starts with after loading.
            EXPECT_FALSE(car.owned);
            EXPECT_EQ(car.fuel, 10.0f);
            EXPECT_EQ(car.condition, 1.0f);
            EXPECT_TRUE(car.damageText.empty());
            // Just the first record is marked, whatever the count.
            EXPECT_EQ(car.firstCar, i == 0);
        }
    }
}

TEST(CarCatalog, StationsRoundTripAtTheirPlaces) {
    const std::vector<Formats::StationDesc> written = {{{1, 0.5f, -2}, {0, 0, 0}},
                                                       {{-30, 0.5f, 40}, {0.1f, 1.2f, -0.3f}}};
    const std::vector<uint8_t> bytes = petrolBytes(written);
    aimstream in(bytes.data(), int32_t(bytes.size()));
    const std::vector<Transform> stations = readStations(in);
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(in.tell(), int32_t(bytes.size()));
    for (size_t i = 0; i < stations.size(); ++i) {
        EXPECT_EQ(stations[i].translation.x, written[i].position.x);
        EXPECT_EQ(stations[i].translation.y, written[i].position.y);
        EXPECT_EQ(stations[i].translation.z, written[i].position.z);
        EXPECT_TRUE(stations[i].flags & Transform::Translated);
    }
    // The first station was written with three zero angles, so it must not be turned at all.
    expectNear(stations[0].matrix, Matrix3::identity);
}

// Ry(b)·Rx(a)·Rz(c) on column vectors: a point turns about z, then about x, then about y.
TEST(CarCatalog, AStationsAnglesTurnAboutZThenXThenY) {
    const float a = 0.3f, b = -1.1f, c = 0.7f;
    const Transform station = stationTransform({}, a, b, c);
    // Vectors stand on the left of a matrix here, as in the quarter turn below, so the leftmost
    // factor acts first: z, then x, then y.
    expectNear(station.matrix,
               Matrix3::rotationZ(c) * Matrix3::rotationX(a) * Matrix3::rotationY(b));
    // A quarter turn about y alone takes +z to +x (the heading convention).
    const Vector3 turned = Vector3{0, 0, 1} * stationTransform({}, 0, float(M_PI) / 2, 0).matrix;
    EXPECT_NEAR(turned.x, 1, 1e-6f);
    EXPECT_NEAR(turned.z, 0, 1e-6f);
}

TEST(CarCatalog, ACutOrOverlongPayloadNamesItsPropertyAndRecord) {
    const std::vector<uint8_t> cars = carsBytes({carNumbered(0), carNumbered(1)});
    const std::vector<uint8_t> petrol = petrolBytes({{{1, 2, 3}, {0, 0, 0}}});
    // Takes the bytes by value, so the good payload stays whole for the other cases.
    const auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    std::vector<uint8_t> overCounted = cars;
    // Changes the lowest byte of the count, turning 2 into 200 with the records left as they were.
    overCounted[0] = 200;
    // The count is checked against the bytes left before a record is read, which decides the
    // message. Two smallest records take 38 bytes, so a cut to that passes the check and fails
    // inside the first record, whose names alone have 8, 8 and 4 characters. A single cut station
    // already fails at the count.
    const struct {
        const char* property;
        std::vector<uint8_t> bytes;
        const char* start;
    } cases[] = {
        {"cars", {}, "\"cars\": "},
        {"cars", cut(cars, 2), "\"cars\": "},
        {"cars", overCounted, "\"cars\": Bad count of records: 200"},
        {"cars", cut(cars, cars.size() - 1), "\"cars\": record 2 of 2 is cut short"},
        // Room for two of the smallest records, not for the first one written.
        {"cars", cut(cars, 4 + 2 * 19), "\"cars\": record 1 of 2 is cut short"},
        {"petrol", cut(petrol, 3), "\"petrol\": "},
        {"petrol", cut(petrol, petrol.size() - 2), "\"petrol\": Bad count of records: 1"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.start);
        const std::string error = errorOf([&] {
            aimstream in(each.bytes.data(), int32_t(each.bytes.size()));
            if (std::string(each.property) == "cars")
                readCarCatalog(in);
            else
                readStations(in);
        });
        // True when the message begins with the expected text; what follows is left open, as where
        // a case gives just the property.
        EXPECT_EQ(error.rfind(each.start, 0), 0u) << error;
    }
}
