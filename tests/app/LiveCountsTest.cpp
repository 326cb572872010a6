// The soak's row of counts follows what is made and let go.
#include "app/LiveCounts.h"
#include "support/NullRender.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

// Compares readings taken before, during and after the objects' lives. Only the differences count,
// so what the process already holds does not matter.
TEST(LiveCounts, FollowDeviceObjectsAndOpenFiles) {
    NullRender null;
    // readLiveCounts() takes no argument and reaches the device through this global, so it must be
    // set before the first reading.
    g_render = null.render;
    const LiveCounts before = readLiveCounts();
    EXPECT_GT(before.residentBytes, 0);
    EXPECT_GT(before.openFiles, 2) << "at least the standard streams";
    {
        auto buffer = null.device->createVertexBuffer(64, false);
        Platform::TextureDesc desc;
        desc.width = desc.height = 4;
        auto texture = null.device->createTexture(desc);
        auto shader = null.device->createPixelShader("pixel");
        auto declaration = null.device->createVertexDeclaration({});
        TempFolder folder;
        std::FILE* file = std::fopen((folder / "open").c_str(), "w");
        ASSERT_TRUE(file);
        // Taken while the file is open; the checks wait until it is closed.
        const LiveCounts during = readLiveCounts();
        std::fclose(file);
        EXPECT_EQ(during.device.buffers, before.device.buffers + 1);
        EXPECT_EQ(during.device.textures, before.device.textures + 1);
        EXPECT_EQ(during.device.shaders, before.device.shaders + 1);
        EXPECT_EQ(during.device.declarations, before.device.declarations + 1);
        EXPECT_EQ(during.openFiles, before.openFiles + 1);
    }
    // The end of the block released the device objects, so both counts must be back at their
    // starting values.
    const LiveCounts after = readLiveCounts();
    EXPECT_EQ(after.device, before.device);
    EXPECT_EQ(after.openFiles, before.openFiles);
    g_render = nullptr;
    EXPECT_EQ(readLiveCounts().device, Platform::DeviceObjectCounts{}) << "no device, no objects";
}
