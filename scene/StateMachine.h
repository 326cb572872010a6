#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Event.h"
#include "core/base/Name.h"
#include "core/base/Variant.h"
#include "core/entity/Entity.h"
#include "scene/StateDiagram.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// An entity that runs the hierarchical state diagram of its "dyn" data. The active configuration
// runs from the outermost state to the innermost; states react to every event sent while the
// machine is enabled, to their own entry and exit, and every frame to completion transitions.
// Guards and actions run on the stack interpreter, runProgram.
//
// Events that arrive while the machine fires or processes (sent by its own programs) wait in the
// machine and are handled in order once it is at rest.
class StateMachine : public Entity, public Base::EventListener {
    BASE_OBJECT(StateMachine)
public:
    // What a program runs with.
    struct ProgramContext {
        const std::vector<Base::Name>& names;
        Base::VariantList& variables;
        Base::RCRef<Base::Event> event;   // null when the program does not run for an event
        Base::RCRef<Base::Object> bound;  // the machine's bound object, or null
    };

    // Most completion transitions fired in one pass; a diagram that keeps completing goes on in
    // the next frame.
    static constexpr int32_t maxFiringsPerPass = 1000;

    // Runs a program that passed the diagram's checks against these names and variables. The
    // result, when asked for, is the first value pushed and still on the stack, or an empty value.
    // A member, method or event class that is missing gives an empty value and one line.
    static void runProgram(Base::Variant* result, const StateProgram& program,
                           const ProgramContext& context);

    Base::RCRef<Base::Object> clone() const override;
    void execute() override;
    void realize() override {}
    void destroy() override;
    // The active configuration, the variables and the bound object. Objects that are not entity
    // handles cannot outlive the machine's entity and are saved as null.
    void load(aistream& in) override;
    void save(aostream& out) override;
    // "dyn" holds the diagram. Unless restoring (the saved state follows), the machine resets:
    // the initial state alone, empty variables, and the initial state's "Enter" reactions. A bad
    // diagram writes one line and leaves the machine without one; nothing is thrown.
    void init(aistream& in, const Base::Name& parameter, int32_t reason) override;
    void enable() override;
    void disable() override;
    void receive(const Base::RCRef<Base::Event>& event) override;

    const Base::RCRef<Diagram>& diagram() const { return diagram_; }
    const std::vector<int32_t>& configuration() const { return configuration_; }
    const Base::VariantList& variables() const { return variables_; }
    const Base::RCRef<Base::Object>& boundObject() const { return bound_; }

private:
    struct Replacement {
        Base::RCRef<Diagram> diagram;
        int32_t reason;
    };
    // A transition chosen to fire, at the position of its state in the configuration.
    struct Choice {
        const Diagram::Transition* transition = nullptr;
        size_t position = 0;
    };

    bool running() const { return diagram_ && !configuration_.empty(); }
    std::string typeName() const;
    ProgramContext contextFor(const Base::RCRef<Base::Event>& event);

    // Runs the step holding the machine, then what waited for it to be at rest: a new diagram,
    // the queued events.
    template <class Step>
    void settle(Step step);
    void replaceDiagram(const Replacement& replacement);
    void reset();
    void handleEvent(const Base::RCRef<Base::Event>& event);
    void complete();
    Choice chooseCompletion();
    void fire(const Diagram::Transition& transition, size_t position,
              const Base::RCRef<Base::Event>& event);
    bool holds(const StateProgram& guard, const Base::RCRef<Base::Event>& event);
    void runReactions(int32_t state, const Base::ClassInfo* eventClass,
                      const Base::RCRef<Base::Event>& event);

    Base::RCRef<Diagram> diagram_;
    std::vector<int32_t> configuration_;
    Base::VariantList variables_;
    Base::RCRef<Base::Object> bound_;

    bool busy_ = false;
    std::deque<Base::RCRef<Base::Event>> queued_;
    // A diagram read while busy (a program switched the machine's state) takes over at rest.
    std::optional<Replacement> replacement_;
};
