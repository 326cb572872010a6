#pragma once

#include "core/base/Name.h"
#include "core/entity/Entity.h"
#include "core/entity/HEntity.h"

#include <vector>

// The named surface materials: each a spawned "Material" entity whose parameters are the entity
// state of the same name.
class MaterialDB : public Entity {
    BASE_OBJECT(MaterialDB)
public:
    struct Entry {
        Base::Name name;
        Base::RCRef<HEntity> material;
    };

    Base::RCRef<Base::Object> clone() const override;
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}
    void destroy() override { entries_.clear(); }
    // A count, then per entry a name and an entity reference.
    void load(aistream& in) override;
    void save(aostream& out) override;
    // "list": a count, then that many names; each spawns its material. Ignored on a restore.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    // Hands each material its pending state.
    void update(int32_t reason) override;

    // Sorted by the identity of the names.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    void sortEntries();

    std::vector<Entry> entries_;
};
