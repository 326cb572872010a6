#include "physics/OdeWorld.h"

#include "core/base/Errors.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// ODE would print its reports itself, each between line ends of its own; they go to the
// diagnostic stream as one whole line each instead.
void report(const char* kind, int number, const char* format, va_list arguments) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line = number ? Base::formatString("%s %d: %s", kind, number, text)
                              : std::string(kind) + ": " + text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::ranges::replace(line, '\n', ' ');
    Base::writeDiagnostic(line);
}

void reportMessage(int number, const char* format, va_list arguments) {
    report("ODE Message", number, format, arguments);
}

// ODE ends the process after these two, as it does with its own handlers.
void reportDebug(int number, const char* format, va_list arguments) {
    report("ODE INTERNAL ERROR", number, format, arguments);
}

void reportError(int number, const char* format, va_list arguments) {
    report("ODE Error", number, format, arguments);
}

bool initialiseOde() {
    dSetMessageHandler(reportMessage);
    dSetDebugHandler(reportDebug);
    dSetErrorHandler(reportError);
    return dInitODE2(0) != 0;
}

}  // namespace

OdeWorld::OdeWorld() {
    static const bool initialised = initialiseOde();
    if (!initialised) throw Base::Errors::Simple("The ODE library could not be initialised");
    world_ = dWorldCreate();
    dWorldSetCFM(world_, cfm);
}

OdeWorld::~OdeWorld() {
    dWorldDestroy(world_);
}
