/*
 * Checks the free functions through which entities reach the installed EntityHost. With no host
 * they do nothing or return zero; with one they pass on the channel, listener and priority and
 * return the host's times. LoggingHost installs itself for its own lifetime, so the extent of a
 * block decides when a host is present.
 */
#include "core/entity/Entity.h"
#include "core/entity/EntityHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Listener : public Entity {
    BASE_OBJECT(Listener)
public:
    void execute() override {}
    void realize() override {}
    void enable() override {}
    void disable() override {}
};

// Logs the calls that reach it, as "<call> <channel> [priority]", with their listeners; the host
// while it lives.
class LoggingHost : public EntityHost {
public:
    LoggingHost() { install(this); }
    // Clears the instance instead of restoring an earlier one, so two of these hosts must not
    // overlap.
    ~LoggingHost() { install(nullptr); }

    void joinChannel(const Base::Name& channel, Entity& listener, int32_t priority) override {
        log.push_back(std::string("join ") + channel.c_str() + " " + std::to_string(priority));
        listeners.push_back(&listener);
    }
    void leaveChannel(const Base::Name& channel, Entity& listener) override {
        log.push_back(std::string("leave ") + channel.c_str());
        listeners.push_back(&listener);
    }
    // The two times differ from each other and from zero, so a helper that asked for the wrong one
    // would show; both are exact in binary and can be compared with ==.
    float getDeltaTime() const override { return 0.25f; }
    float gameClock() const override { return 7.5f; }

    std::vector<std::string> log;
    std::vector<const Entity*> listeners;
};

}  // namespace

BASE_REGISTER_CLASS(Listener, "EntityHostTestListener", Entity)

TEST(EntityHost, WithoutAHostJoiningDoesNothingAndTimeStandsAtZero) {
    ASSERT_EQ(EntityHost::instance(), nullptr);
    Listener listener;
    joinHostChannel(executeChannelName(), listener);
    leaveHostChannel(executeChannelName(), listener);
    EXPECT_EQ(hostDeltaTime(), 0.0f);
    EXPECT_EQ(hostGameClock(), 0.0f);
}

TEST(EntityHost, TheHelpersReachTheInstalledHostUntilItGoes) {
    // Declared outside the block so that it outlives the host, which keeps its address.
    Listener listener;
    {
        LoggingHost host;
        EXPECT_EQ(EntityHost::instance(), &host);
        // No priority is given here, and the log shows that 0 is then passed on.
        joinHostChannel(executeChannelName(), listener);
        joinHostChannel(realizeChannelName(), listener, 500);
        leaveHostChannel(executeChannelName(), listener);
        const std::vector<std::string> expected = {"join execute 0", "join realize 500",
                                                   "leave execute"};
        EXPECT_EQ(host.log, expected);
        EXPECT_EQ(host.listeners, std::vector<const Entity*>(3, &listener));
        EXPECT_EQ(hostDeltaTime(), 0.25f);
        EXPECT_EQ(hostGameClock(), 7.5f);
    }
    EXPECT_EQ(EntityHost::instance(), nullptr);
}
