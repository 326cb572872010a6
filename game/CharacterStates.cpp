/*
 * Draws the chances of remarks and builds the one table of shared behaviours. A state's place in
 * the table must equal its CharacterStateIndex, since the order of the push_back calls is all that
 * links them.
 */
#include "game/CharacterState.h"
#include "game/RideStates.h"
#include "game/StreetStates.h"

#include <memory>
#include <random>

bool remarkChance(int32_t odds) {
    // Default-seeded, so each run of the program repeats the same sequence. odds must be at least
    // 1; with 1 the answer is always true.
    static std::minstd_rand draws;
    return std::uniform_int_distribution<int32_t>(0, odds - 1)(draws) == 0;
}

const std::vector<CharacterState*>& CharacterStates::table() {
    // Made once and kept for the process: pedestrians point into it.
    static const std::vector<std::unique_ptr<CharacterState>> states = [] {
        std::vector<std::unique_ptr<CharacterState>> made;
        made.push_back(std::make_unique<StandingState>());
        // Holds index 1 open so that ApproachCarState lands on 2; whoever walks the table meets
        // this null.
        made.push_back(nullptr);
        made.push_back(std::make_unique<ApproachCarState>());
        made.push_back(std::make_unique<SitInState>());
        made.push_back(std::make_unique<LeaveCarState>());
        made.push_back(std::make_unique<PayState>());
        made.push_back(std::make_unique<HitState>());
        made.push_back(std::make_unique<RideState>());
        made.push_back(std::make_unique<IndignationState>());
        made.push_back(std::make_unique<KilledState>());
        made.push_back(std::make_unique<HitchingState>());
        return made;
    }();
    static const std::vector<CharacterState*> pointers = [] {
        std::vector<CharacterState*> each;
        for (const auto& state : states) each.push_back(state.get());
        return each;
    }();
    return pointers;
}
