/*
 * Opens a connected Unix datagram socket to an abstract name and pushes fixed-size messages
 * through it. The descriptor doubles as the state: -1 means not connected, and send then does
 * nothing.
 */
#include "platform/MotionSender.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstring>

namespace Platform {

MotionSender::~MotionSender() {
    if (socket_ >= 0) close(socket_);
}

bool MotionSender::connect(const std::string& name) {
    if (socket_ >= 0) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof(address.sun_path)) return false;
    // The zeroed first byte stays in front: it marks the name as abstract on Linux.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Counts the bytes in use exactly, since trailing zeros would belong to an abstract name.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return false;
    }
    socket_ = fd;
    return true;
}

void MotionSender::send(uint32_t number, uint32_t wParam, uint32_t lParam) {
    if (socket_ < 0) return;
    std::array<unsigned char, 12> message;
    const uint32_t words[3] = {number, wParam, lParam};
    // Byte 5 is bits 8 to 15 of wParam, whatever the host's byte order.
    for (size_t i = 0; i < 12; ++i) message[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    // A full queue or a vanished connector loses this message only.
    (void)::send(socket_, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace Platform
