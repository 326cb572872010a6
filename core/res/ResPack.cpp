/*
 * Ties cached resources to the life of their pack.
 */
#include "core/res/ResPack.h"

#include "core/res/ResourceMgr.h"

#include <utility>

BASE_REGISTER_CLASS(ResPack, "ResPack", Resource)

ResPack::~ResPack() { leaveCache(); }

void ResPack::leaveCache() {
    // Cleared first, so the destructor does nothing after an explicit call.
    ResourceMgr* manager = std::exchange(manager_, nullptr);
    if (!manager) return;
    for (const Base::RCRef<Resource>& resource : resources_)
        if (resource) manager->uncache(resource.get());
}

Base::RCRef<Base::Object> ResPack::clone() const {
    // A copy made after leaveCache gets no manager.
    Base::RCRef<ResPack> copy(new ResPack(manager_));
    copy->resources_ = resources_;
    return copy;
}
