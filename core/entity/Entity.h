#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Name.h"
#include "core/base/Object.h"

#include <cstdint>

class aistream;
class aostream;
class HEntity;

// Base of every scripted object in the world. An entity subscribes to nothing when it is built:
// it joins the channels and events in enable and leaves them in disable.
class Entity : public Base::Object {
    BASE_OBJECT(Entity)
public:
    // Values passed to init and update, saying why they are called.
    enum Reason : int32_t { Fresh = 1, Restored = 2, StateSwitched = 3 };

    virtual void execute() = 0;
    virtual void realize() = 0;
    virtual void create() {}
    virtual void destroy() {}
    virtual void start(int32_t) {}
    virtual void load(aistream&) {}
    virtual void save(aostream&) {}
    // Reads one parameter's value from the stream; "dyn" carries an entity's main data block.
    virtual void init(aistream&, const Base::Name& /*parameter*/, int32_t /*reason*/) {}
    virtual void update(int32_t /*reason*/) {}
    virtual void enable() = 0;
    virtual void disable() = 0;

    // An entity's state for other components; classes whose state holds more than their save
    // (the scene's nodes) write and read it here.
    virtual void writeState(aostream& stream) { save(stream); }
    virtual void readState(aistream& stream) { load(stream); }

    HEntity* handle() const { return handle_; }
    void setHandle(HEntity* handle) { handle_ = handle; }

private:
    HEntity* handle_ = nullptr;  // not counted: the handle owns the entity
};
