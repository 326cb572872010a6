/*
 * Checks how a car's motion is scaled to bytes and sent to a listening program as datagrams.
 * MotionBytes is tested alone, from speeds and suspension travel to packed words. The other tests
 * call update on the shared CarMotionOutput with frame times and read from a Receiver what has
 * arrived. The name of the listener must be set, and its socket bound, before the first update.
 */
#include "car/CarModel.h"
#include "car/CarMotion.h"
#include "car/CarSharedState.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace {

// Turns revolutions per minute into radians per second, as 60 / (2 * pi) is 9.549296.
constexpr float radPerRpm = 1 / 9.549296f;
// Turns a road speed into a shaft speed for a wheel of radius 0.3: 3 becomes 10.
constexpr float shaftPerMetre = 1 / 0.3f;

struct Bytes {
    int gear, speed, engineSpeed, roll, pitch;
};

Bytes bytesOf(const MotionBytes& m) {
    return {m.gear, m.speed, m.engineSpeed, m.roll, m.pitch};
}

// A datagram socket bound under an abstract name, as the connector would be.
class Receiver {
public:
    explicit Receiver(const std::string& name) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying from the second byte leaves the first one zero, which marks an abstract name on
        // Linux. Such a name has no file to delete afterwards.
        name.copy(address.sun_path + 1, name.size());
        // An abstract name has no terminator; its end is given by the length. The sum counts the
        // leading zero byte and the name, since a longer length would bind a different name.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        bound = bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }
    ~Receiver() { close(fd_); }

    // The next message's bytes, empty when none waits.
    std::vector<unsigned char> take() {
        // Larger than the 12 bytes expected, so a message that is too long shows up as such
        // instead of being cut to fit.
        std::vector<unsigned char> buffer(64);
        const ssize_t got = recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        buffer.resize(got > 0 ? size_t(got) : 0);
        return buffer;
    }

    bool bound = false;

private:
    int fd_ = -1;
};

std::string testName(const char* what) {
    // The process id keeps test runs that go on at the same time from binding the same name.
    return std::string("motion test ") + what + " " + std::to_string(getpid());
}

}  // namespace

TEST(MotionBytesTest, TheBytesOfTheTable) {
    // Speed 50 and 8000 rpm map to 255, and larger values stay there. Speed 10 gives 10 * 255 / 50
    // = 51, and 2000 rpm gives 63.75, cut to 63. Reverse shows in the gear byte, -1 as 255, while
    // the speed loses its sign. Level travel puts roll and pitch at 127.
    const struct {
        const char* what;
        int32_t gear;
        float speed, rpm;
        std::array<float, 4> travel;
        Bytes expected;
    } cases[] = {
        {"rest", 0, 0, 800, {0.02f, 0.02f, 0.02f, 0.02f}, {0, 0, 25, 127, 127}},
        {"reverse", -1, -3, 2000, {}, {255, 15, 63, 127, 127}},
        {"fastest", 5, 50, 8000, {}, {5, 255, 255, 127, 127}},
        {"beyond", 5, 80, 9000, {}, {5, 255, 255, 127, 127}},
        {"negative engine", 1, 1, -500, {}, {1, 5, 0, 127, 127}},
        {"left down", 2, 10, 3000, {0.1f, 0, 0.1f, 0}, {2, 51, 95, 255, 127}},
        {"right down", 2, 10, 3000, {0, 0.15f, 0, 0.15f}, {2, 51, 95, 0, 127}},
        {"nose down", 2, 10, 3000, {0.1f, 0.1f, 0, 0}, {2, 51, 95, 127, 255}},
        {"tail down", 2, 10, 3000, {-0.1f, -0.1f, 0, 0}, {2, 51, 95, 127, 0}},
    };
    for (const auto& each : cases) {
        const Bytes got = bytesOf(MotionBytes::compute(each.gear, each.speed * shaftPerMetre,
                                                       each.rpm * radPerRpm, each.travel));
        EXPECT_EQ(got.gear, each.expected.gear) << each.what;
        EXPECT_EQ(got.speed, each.expected.speed) << each.what;
        EXPECT_NEAR(got.engineSpeed, each.expected.engineSpeed, 1) << each.what;
        EXPECT_NEAR(got.roll, each.expected.roll, 1) << each.what;
        EXPECT_NEAR(got.pitch, each.expected.pitch, 1) << each.what;
    }
    // Five different values show where each byte lands: wParam holds speed lowest, then gear, then
    // engine speed; lParam holds roll below pitch.
    MotionBytes packed;
    packed.gear = 0xff;
    packed.speed = 0x12;
    packed.engineSpeed = 0x34;
    packed.roll = 0x56;
    packed.pitch = 0x78;
    EXPECT_EQ(packed.wParam(), 0x34ff12u);
    EXPECT_EQ(packed.lParam(), 0x7856u);
}

class CarMotionTest : public testing::Test {
protected:
    // The output lives in a state shared by the whole process, so it is reset before and after
    // each test. Otherwise gathered time or an open connection would carry over.
    CarMotionTest() { CarSharedState::reset(); }
    ~CarMotionTest() override { CarSharedState::reset(); }

    CarMotionOutput& output() { return CarSharedState::instance().motion; }
    Base::RCRef<CarModel> model = CarModel::create();
};

TEST_F(CarMotionTest, FramesOfTwentyMillisecondsSendEveryThird) {
    std::string sent;
    // Time adds up over the frames: 0.04 s sends nothing, 0.06 s sends, and the count then starts
    // again.
    for (int32_t i = 0; i < 12; ++i) sent += output().update(0.02f, *model) ? 'x' : '.';
    EXPECT_EQ(sent, "..x..x..x..x");
}

TEST_F(CarMotionTest, AConnectorGetsTwelveLittleEndianBytes) {
    output().connectorName = testName("listener");
    Receiver receiver(output().connectorName);
    ASSERT_TRUE(receiver.bound);
    model->driveLine.gearbox.gear = -1;
    model->driveLine.filteredShaftSpeed = -2 * shaftPerMetre;
    for (int32_t i = 0; i < 3; ++i) output().update(0.02f, *model);
    const std::vector<unsigned char> message = receiver.take();
    // Bytes 4 to 7 are wParam: speed 2 gives 10, the gear is 0xff and the engine stands still.
    // Bytes 8 to 11 are lParam, with roll and pitch level at 127.
    const std::vector<unsigned char> expected = {0x00, 0x44, 0, 0, 10, 0xff, 0, 0, 127, 127, 0, 0};
    EXPECT_EQ(message, expected);
    EXPECT_TRUE(receiver.take().empty());
}

TEST_F(CarMotionTest, AConnectorThatNeverReadsNeverBlocksTheCar) {
    output().connectorName = testName("deaf");
    Receiver receiver(output().connectorName);
    ASSERT_TRUE(receiver.bound);
    // Far more messages than the socket queue holds.
    for (int32_t i = 0; i < 20000; ++i) output().update(0.06f, *model);
    EXPECT_EQ(receiver.take().size(), 12u);
}

TEST_F(CarMotionTest, AConnectorStartedAfterTheFirstFrameIsNotFound) {
    output().connectorName = testName("late");
    // The listener is looked up in this first call, while nobody has bound the name. The ten later
    // calls last long enough to send, but they do not look again.
    output().update(0.02f, *model);
    Receiver receiver(output().connectorName);
    ASSERT_TRUE(receiver.bound);
    for (int32_t i = 0; i < 10; ++i) output().update(0.02f, *model);
    EXPECT_TRUE(receiver.take().empty());
    EXPECT_FALSE(output().sender.connected());
}
