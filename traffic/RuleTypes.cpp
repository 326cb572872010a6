/*
 * Fills the tables of line and sign codes, each with one fill call that gives a row for code 0 and
 * then the known codes. Core::InitStatics runs both.
 */
#include "traffic/RuleTypes.h"

namespace PDDCore {

bool LineTypes::Init() {
    // The three speed-limit codes share the text "special", so only the code or the last text
    // tells them apart.
    fill({0, "unnamed", "unknown line type"},
         {{LineType::solid, "solidLine", "solidLine"},
          {LineType::stop, "stopLine", "stopLine"},
          {LineType::border, "border", "border"},
          {LineType::speedLimitEnd, "special", "maxSpeedNoMore"},
          {LineType::speedLimit20, "special", "maxSpeed20"},
          {LineType::speedLimit40, "special", "maxSpeed40"},
          {LineType::singleSolid, "1.1", "single solid"},
          {LineType::shortDashes, "1.5", "single-dash-short"},
          {LineType::stopMarking, "1.12", "stop-line"}});
    return true;
}

bool SignTypes::Init() {
    fill({0, "unnamed", "unknown sign code"},
         {{SignType::noEntry, "3.1", "block"},
          {SignType::stop, "2.5", "stop"},
          {SignType::noLeftTurn, "3.18.1", "turn left forbidden"},
          {SignType::noRightTurn, "3.18.2", "turn right forbidden"},
          {SignType::noUTurn, "3.19", "turn around forbidden"}});
    return true;
}

}  // namespace PDDCore
