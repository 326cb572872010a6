#pragma once

#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/PlayerStats.h"
#include "ui/BuiltScreens.h"
#include "ui/Button.h"
#include "ui/StaticText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The sample game's screens, built once for the suite on the null device at 1024 x 768. Each
// test starts in the garage with the first values of a player, no briefing flags, the first car
// current and the catalogue as the game data gave it.
class HandlerScreens : public testing::Test {
protected:
    using Windows = Game::Windows;
    using Window = GUI::BaseComponent* Windows::*;

    static void SetUpTestSuite() {
        screens = new BuiltScreens(1024, 768);
        catalogue = new std::vector<CarCatalogEntry>(GameProcess::instance().catalogue);
    }
    static void TearDownTestSuite() {
        delete screens;
        screens = nullptr;
        delete catalogue;
        catalogue = nullptr;
        PlayerStats::reset();
    }
    void SetUp() override {
        ASSERT_GE(catalogue->size(), 3u);
        GameProcess& process = GameProcess::instance();
        process.catalogue = *catalogue;
        process.briefingPending = false;
        process.briefingAnswer = 0;
        process.orderCondition = 0;
        PlayerStats::reset();
        Game& game = this->game();
        game.state = InGarage;
        game.carIndex = 0;
        game.briefingExplained = {};
        game.nextStartHint = 0;
    }

    static Game& game() { return *screens->game; }
    static std::vector<CarCatalogEntry>& cars() { return GameProcess::instance().catalogue; }

    // The component at the path below the window; the test fails at once when it is missing.
    static GUI::BaseComponent& component(Window window, const std::string& path) {
        GUI::BaseComponent* found = screens->find(window, path);
        if (!found) throw std::runtime_error("no component \"" + path + "\"");
        return *found;
    }
    // Clicks the button as the GUI does, through its click subscribers.
    static void click(Window window, const std::string& path) {
        auto* button = dynamic_cast<GUI::Button*>(&component(window, path));
        ASSERT_NE(button, nullptr) << path << " is no button";
        EXPECT_TRUE(button->fireClick());
    }
    static std::u16string text(Window window, const std::string& path) {
        auto* shown = dynamic_cast<GUI::StaticText*>(&component(window, path));
        return shown ? shown->textRun.text : u"(no text)";
    }
    static bool shown(Window window, const std::string& path) {
        return component(window, path).isVisible();
    }
    // The screen the GUI shows now; empty when none is.
    static std::string currentScreen() {
        GameInterface& interface = *game().gameInterface;
        for (const auto& [name, root] : interface.screens())
            if (root && root == interface.gui().root()) return name;
        return "";
    }

    static BuiltScreens* screens;
    static std::vector<CarCatalogEntry>* catalogue;
};

inline BuiltScreens* HandlerScreens::screens = nullptr;
inline std::vector<CarCatalogEntry>* HandlerScreens::catalogue = nullptr;
