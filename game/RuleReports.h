#pragma once

class Car;

// Until the game flow supervises the driving: the traffic rules started with the game and the
// player's car checked each frame, each new violation written as the line "rule: <id>".
class RuleReports {
public:
    // Starts the rules. A failure has been said on the diagnostic stream; the game then runs
    // without rule checks.
    void start();
    // Drops the rules with the game, so that a game started after it begins afresh.
    void stop();
    // One frame of dt seconds: nothing before a start, nor without a car.
    void update(float dt, Car* car);

private:
    bool running_ = false;
};
