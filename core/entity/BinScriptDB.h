#pragma once

#include "core/base/NamedRef.h"
#include "core/base/ParamTree.h"
#include "core/entity/Entity.h"

#include <vector>

// Holds named parameter trees from the entity data, for the objects configured by them.
class BinScriptDB : public Entity {
    BASE_OBJECT(BinScriptDB)
public:
    using Entry = Base::NamedRef<ParamTree>;

    Base::RCRef<Base::Object> clone() const override;
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}
    // "data": a 32-bit count, then that many entries, each a name and a parameter tree. A bad
    // entry throws Base::Errors::Simple and leaves the entries as they were.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;

    // Sorted by the identity of the names.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};
