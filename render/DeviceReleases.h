#pragma once

#include <functional>

// What a cache keeps for the render device's current graphics device, let go while that device
// is still there: the render device runs the releases before its device goes (releaseDevice, a
// new createDevice, its own end). Main thread only.
namespace DeviceReleases {

// Runs once, at the current device's release.
void add(std::function<void()> release);
// Runs and forgets every release added so far.
void run();

}  // namespace DeviceReleases
