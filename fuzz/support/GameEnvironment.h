#pragma once

#include "core/res/Settings.h"
#include "fuzz/support/ScratchFolder.h"

#include <memory>
#include <optional>

class Application;

// The game started headless, as the program starts it, in a copy of the sample game folder (the
// working directory while it lives) with the copy's settings: null graphics device, technique
// library, start-up packs, entity data and the game entity. Packs are read at full speed. The
// process's settings are put back afterwards.
class GameEnvironment {
public:
    GameEnvironment();
    ~GameEnvironment();
    GameEnvironment(const GameEnvironment&) = delete;
    GameEnvironment& operator=(const GameEnvironment&) = delete;

    // The game folder's path of a file.
    std::string operator/(const std::string& name) const { return folder_ / name; }
    // Forgets the device calls one input made, which would otherwise pile up over a campaign.
    void forgetDeviceCalls();

private:
    Settings savedSettings_;
    ScratchFolder folder_;
    std::optional<WorkingFolder> working_;
    std::unique_ptr<Application> application_;
};
