/*
 * Runs stored calls on one object, looking up each method by name in the target's class at the
 * moment of the call, so one list can serve targets of different classes.
 */
#include "core/entity/CommandList.h"

#include "core/base/ClassInfo.h"
#include "core/base/Errors.h"

void execCommandList(Base::Object& target, CommandList& list) {
    for (Command& command : list.commands) {
        const Base::ClassInfo* info = target.getClassInfo();
        const Base::MethodInfo* method = info->findMethod(command.method);
        if (!method) {
            Base::writeDiagnostic(Base::formatString("Command list \"%s\": %s has no method \"%s\"",
                                                     list.name.c_str(), info->name().c_str(),
                                                     command.method.c_str()));
            continue;
        }
        // The stored arguments are passed by address, not copied, so a method that writes to them
        // would change later runs.
        target.invoke(*method, &command.arguments, nullptr);
    }
}
