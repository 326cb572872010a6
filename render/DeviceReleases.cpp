/*
 * Queues callbacks and runs them once, in the order they were added.
 */
#include "render/DeviceReleases.h"

#include <utility>
#include <vector>

namespace DeviceReleases {

namespace {

std::vector<std::function<void()>>& pending() {
    static std::vector<std::function<void()>> releases;
    return releases;
}

}  // namespace

void add(std::function<void()> release) { pending().push_back(std::move(release)); }

void run() {
    // The list is emptied first, so a release may add another for the next run.
    for (const auto& release : std::exchange(pending(), {})) release();
}

}  // namespace DeviceReleases
