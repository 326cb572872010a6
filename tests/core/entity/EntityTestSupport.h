#pragma once

#include "core/entity/Entity.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "formats/EntityDataWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every life-cycle call of every probe, as "<type> <call>".
extern std::vector<std::string> entityLog;

// An entity that logs its life-cycle calls, reads one int32 per parameter, and saves a value and
// a reference to another handle.
class Probe : public Entity {
    BASE_OBJECT(Probe)
public:
    void execute() override {}
    void realize() override {}
    void create() override { note("create"); }
    void destroy() override { note("destroy"); }
    void start(int32_t) override { note("start"); }
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void load(aistream& in) override;
    void save(aostream& out) override;
    void update(int32_t reason) override;
    void enable() override { note("enable"); }
    void disable() override { note("disable"); }

    int32_t value = 0;
    Base::RCRef<HEntity> other;

private:
    void note(const std::string& what);
};

// Entity data of two probe types, "probeA" and "probeB", each with the parameters "position"
// (which the colour depends on) and "colour", the states "moved" and "same", and one slot "main"
// with the context "ctx".
Formats::EntityDataDesc probeData();

// A fresh process manager loaded with entity data; released at the end of the test.
class EntityManagerTest : public testing::Test {
protected:
    EntityManagerTest() : EntityManagerTest(probeData()) {}
    explicit EntityManagerTest(const Formats::EntityDataDesc& data);
    ~EntityManagerTest() override { EntityMng::setInstance(nullptr); }

    // Makes the context active with the probes' stage data, as the stage streaming does: the
    // values 11, 22, 33 and 100 under the keys 1, 2, 3 and 100.
    void activateContext(const char* name);
    // Calls a script method of the manager; the result is the handle "create" returns.
    Base::RCRef<HEntity> call(const char* method, Base::VariantList arguments);
    static Base::Variant none() { return {}; }

    EntityMng& manager;
};

using Base::intValue;
using Base::nameValue;
