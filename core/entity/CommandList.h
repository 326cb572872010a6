#pragma once

#include "core/base/Name.h"
#include "core/base/Object.h"
#include "core/base/Variant.h"

#include <vector>

// One stored script call: a method of the target and its arguments as the data holds them.
struct Command {
    Base::Name method;
    Base::VariantList arguments;
};

// A named sequence of script calls run in one step, in stored order.
struct CommandList {
    Base::Name name;
    std::vector<Command> commands;
};

// Calls every command of the list on the target, dropping the results. A method the target does
// not have is reported on stderr and skipped; an exception of a command ends the run.
void execCommandList(Base::Object& target, CommandList& list);
