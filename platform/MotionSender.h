#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Sends the car's motion messages to a connector on a local datagram socket whose abstract name
// is a leading NUL and then the given name. The connector is looked for once, by connect; a
// connector started later is not found. Sends never block and nothing is read back: a message
// the connector cannot take at once is dropped.
class MotionSender {
public:
    MotionSender() = default;
    ~MotionSender();
    MotionSender(const MotionSender&) = delete;
    MotionSender& operator=(const MotionSender&) = delete;

    // True when a connector listens under the name.
    bool connect(const std::string& name);
    bool connected() const { return socket_ >= 0; }
    // One 12-byte little-endian message: number, wParam, lParam.
    void send(uint32_t number, uint32_t wParam, uint32_t lParam);

private:
    int socket_ = -1;
};

}  // namespace Platform
