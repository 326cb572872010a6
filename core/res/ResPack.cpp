#include "core/res/ResPack.h"

#include "core/res/ResourceMgr.h"

BASE_REGISTER_CLASS(ResPack, "ResPack", Resource)

ResPack::~ResPack() {
    if (!manager_) return;
    for (const Base::RCRef<Resource>& resource : resources_)
        if (resource) manager_->uncache(resource.get());
}

Base::RCRef<Base::Object> ResPack::clone() const {
    Base::RCRef<ResPack> copy(new ResPack(manager_));
    copy->resources_ = resources_;
    return copy;
}
