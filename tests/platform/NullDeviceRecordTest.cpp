#include "platform/NullGraphics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Meshes and images loaded on the loader thread make their device objects there while a test
// reads the record on the main thread: every read is a whole copy, never a torn one.
TEST(NullDeviceRecord, ReadsWhileTheLoaderThreadRecords) {
    Platform::NullDevice device({.backBufferWidth = 4, .backBufferHeight = 4}, {});
    constexpr size_t made = 2000;
    std::atomic<bool> done = false;
    std::thread loader([&] {
        for (size_t i = 0; i < made; ++i) device.createVertexBuffer(16, false);
        done = true;
    });
    size_t seen = 0;
    while (!done) {
        const std::vector<std::string> calls = device.calls();
        EXPECT_GE(calls.size(), seen);
        seen = calls.size();
    }
    loader.join();
    const std::vector<std::string> calls = device.calls();
    ASSERT_EQ(calls.size(), made);
    EXPECT_EQ(calls.back(), "CreateVertexBuffer(vb2000, 16)");
}
