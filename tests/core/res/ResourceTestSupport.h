#pragma once

#include "core/base/RCObject.h"
#include "core/res/ResourceLoaders.h"

#include <string>

// Puts the process's loaders back as they were when the test ends.
class ScopedLoaders {
public:
    ScopedLoaders() : saved_(ResourceLoaders::instance()) {}
    ~ScopedLoaders() { ResourceLoaders::instance() = saved_; }
    ScopedLoaders(const ScopedLoaders&) = delete;
    ScopedLoaders& operator=(const ScopedLoaders&) = delete;

    ResourceLoaders* operator->() { return &ResourceLoaders::instance(); }

private:
    ResourceLoaders saved_;
};

// Stands in for the counted objects of later subsystems (particle systems, techniques).
struct FakeContent : Base::RCObject {
    explicit FakeContent(std::string text, int generation = 0)
        : text(std::move(text)), generation(generation) {}
    std::string text;
    int generation;
};
