#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Name.h"
#include "core/base/RCObject.h"
#include "core/base/Streams.h"

#include <cstdint>
#include <span>
#include <vector>

// A guard or action: instruction words (StateOpcodes.h).
using StateProgram = std::vector<uint32_t>;

// A hierarchical state diagram as a state machine's "dyn" data holds it, shared by the copies of
// the machine. States refer to each other by index; programs name members through the name table
// and the machine's variables by index.
class Diagram : public Base::RCObject {
public:
    enum Kind : int32_t { Final = 2, Composite = 3 };

    struct Transition {
        int32_t exitCount = 0;
        std::vector<int32_t> target;                  // outermost first
        const Base::ClassInfo* eventClass = nullptr;  // null: a completion transition
        StateProgram guard;
        StateProgram action;
    };

    // Classes "Enter" and "Exit" stand for entering and leaving the state.
    struct Reaction {
        const Base::ClassInfo* eventClass = nullptr;
        StateProgram guard;
        StateProgram action;
    };

    struct State {
        int32_t kind = 0;
        int32_t unused = 0;  // kept from the file
        int32_t initialSubstate = 0;
        // Ordered by the identity of their event classes, in file order among equal classes.
        std::vector<Transition> transitions;
        std::vector<Reaction> reactions;

        std::span<const Transition> transitionsFor(const Base::ClassInfo* eventClass) const;
        std::span<const Reaction> reactionsFor(const Base::ClassInfo* eventClass) const;
    };

    // Variables are values the machine allocates; more would only be a corrupt count.
    static constexpr int32_t maxVariables = 65536;

    // Reads and checks the whole diagram: counts within the data, state indices, and programs
    // that run without leaving the name table, the variables or the stack. A fault throws
    // Base::Errors::Simple naming the state and what is wrong. A transition or reaction whose
    // event class is not registered is dropped: it could never match an event.
    static Base::RCRef<Diagram> read(aistream& in);

    std::vector<State> states;
    int32_t initialState = 0;
    int32_t variableCount = 0;
    std::vector<Base::Name> names;

private:
    void check() const;
    void checkState(const State& state) const;
    void checkIndex(int32_t index, const char* what) const;
    void checkProgram(const StateProgram& program) const;
};
