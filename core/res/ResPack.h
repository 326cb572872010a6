#pragma once

#include "core/res/Resource.h"

#include <vector>

class ResourceMgr;

// The resources one pack created, in entry order (entries without a resource are null). When the
// last reference goes, they leave the cache of the manager that read the pack.
class ResPack : public Resource {
    BASE_OBJECT(ResPack)
public:
    ResPack() : Resource(resPack) {}
    explicit ResPack(ResourceMgr* manager) : Resource(resPack), manager_(manager) {}
    ~ResPack() override;

    Base::RCRef<Base::Object> clone() const override;

    void append(Base::RCRef<Resource> resource) { resources_.push_back(std::move(resource)); }
    const std::vector<Base::RCRef<Resource>>& resources() const { return resources_; }
    // Takes the resources out of the cache now rather than when the last reference goes; the
    // pack still holds them.
    void leaveCache();

private:
    ResourceMgr* manager_ = nullptr;
    std::vector<Base::RCRef<Resource>> resources_;
};
