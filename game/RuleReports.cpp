/*
 * Runs the traffic rules on the player's car and writes the violations drained from them to the
 * diagnostic stream.
 */
#include "game/RuleReports.h"

#include "core/base/Errors.h"
#include "traffic/PDDCore.h"

#include <string>
#include <vector>

void RuleReports::start() {
    // Cleared first, so that a failed start leaves update doing nothing.
    running_ = false;
    try {
        PDDInit();
        running_ = true;
    } catch (const Base::Errors::Unknown&) {
        // PDDInit has said why.
    }
}

void RuleReports::stop() {
    running_ = false;
    PDDCore::resetCore();
}

void RuleReports::update(float dt, Car* car) {
    if (!running_ || !car) return;
    updatePddPlayerCar(dt, car);
    std::vector<std::string> ruleIds;
    drainPddViolations(ruleIds);
    for (const std::string& id : ruleIds) Base::writeDiagnostic("rule: " + id);
}
