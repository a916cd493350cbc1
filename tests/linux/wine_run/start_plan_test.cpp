// What a run decides to do before its program starts, for each state a
// prefix can be found in.
#include <gtest/gtest.h>

#include "linux/wine_run/start_plan.h"

namespace {

using wine_run::DesktopNeed;
using wine_run::PrefixFacts;
using wine_run::ServerIdentity;
using wine_run::StartPlan;

const ServerIdentity kServer{4242, 77, 1000};
// The same process id, on a server that started later (a new socket).
const ServerIdentity kServerWithTheIdAgain{4242, 78, 2000};
const ServerIdentity kOtherServer{5151, 79, 3000};

PrefixFacts warm(const std::string& display) {
    PrefixFacts facts;
    facts.made = true;
    facts.server = kServer;
    facts.keeperAlive = true;
    facts.keeperServer = kServer;
    facts.keeperDisplay = display;
    facts.keeperRuns = true;
    facts.desktopUp = true;
    return facts;
}

const DesktopNeed kNoWindows{false, ""};
const DesktopNeed kNoWindowsOnDisplay{false, ":5"};
const DesktopNeed kWindowsOn5{true, ":5"};
const DesktopNeed kWindowsOn7{true, ":7"};

// The plan's steps as letters, so that a table row shows them at a glance:
// O end orphans, S stop the server, I only once idle, M make the prefix,
// N start a new server, K start the keeper, W wait until it runs, D wait
// for the desktop.
std::string steps(const StartPlan& plan) {
    std::string text;
    if (plan.endOrphans)
        text += 'O';
    if (plan.stopServer)
        text += 'S';
    if (plan.onceIdle)
        text += 'I';
    if (plan.makePrefix)
        text += 'M';
    if (plan.startServer)
        text += 'N';
    if (plan.startKeeper)
        text += 'K';
    if (plan.waitForKeeper)
        text += 'W';
    if (plan.waitForDesktop)
        text += 'D';
    return text;
}

struct Case {
    const char* name;
    PrefixFacts facts;
    DesktopNeed need;
    const char* steps;
};

PrefixFacts with(PrefixFacts facts, void (*change)(PrefixFacts&)) {
    change(facts);
    return facts;
}

TEST(StartPlan, EachStateOfThePrefixGetsItsSteps) {
    const Case cases[] = {
        {"a warm prefix, no windows", warm(""), kNoWindows, ""},
        {"a warm prefix, windows on the keeper's display", warm(":5"), kWindowsOn5, ""},
        {"a warm prefix without a display, a program without windows that has one", warm(""), kNoWindowsOnDisplay, ""},
        {"a desktop without a display, a program with windows", warm(""), kWindowsOn5, "SINKWD"},
        {"a desktop on another display, a program with windows", warm(":7"), kWindowsOn5, "SINKWD"},
        {"a desktop on another display, a program without windows", warm(":7"), kNoWindows, ""},
        {"a keeper started but its desktop not up yet", with(warm(":5"), [](PrefixFacts& f) { f.desktopUp = false; }),
         kWindowsOn5, "D"},
        {"a keeper just started by another run, not running yet: its boot is not the job's",
         with(warm(":5"), [](PrefixFacts& f) { f.keeperRuns = f.desktopUp = false; }), kNoWindows, "W"},
        {"a keeper whose desktop is up runs, whatever it said",
         with(warm(":5"), [](PrefixFacts& f) { f.keeperRuns = false; }), kNoWindows, ""},
        {"... which a program without windows does not wait for",
         with(warm(":5"), [](PrefixFacts& f) { f.desktopUp = false; }), kNoWindows, ""},
        {"no prefix yet", PrefixFacts{}, kNoWindows, "MNKW"},
        {"no prefix yet, a program with windows", PrefixFacts{}, kWindowsOn7, "MNKWD"},
        {"a server left by a boot cut short (a plugplay.exe blocked on its pipe)",
         with(PrefixFacts{}, [](PrefixFacts& f) { f.server = kServer; }), kNoWindows, "SMNKW"},
        {"a prefix made, no server", with(warm(""), [](PrefixFacts& f) { f = PrefixFacts{}, f.made = true; }),
         kNoWindows, "NKW"},
        {"a server that crashed: its keeper lives on, no server",
         with(warm(":5"), [](PrefixFacts& f) { f.server = ServerIdentity{}; }), kWindowsOn5, "ONKWD"},
        {"a server that crashed, and a new one that got its process id",
         with(warm(":5"), [](PrefixFacts& f) { f.server = kServerWithTheIdAgain; }), kNoWindows, "O"},
        {"... where a program with windows needs a desktop it can vouch for",
         with(warm(":5"), [](PrefixFacts& f) { f.server = kServerWithTheIdAgain; }), kWindowsOn5, "OSINKWD"},
        {"a keeper of another server", with(warm(""), [](PrefixFacts& f) { f.keeperServer = kOtherServer; }),
         kNoWindows, "O"},
        {"a server without a keeper (its keeper ended), no windows",
         with(warm(":5"), [](PrefixFacts& f) { f.keeperAlive = false; }), kNoWindows, ""},
        {"a server without a keeper, windows", with(warm(":5"), [](PrefixFacts& f) { f.keeperAlive = false; }),
         kWindowsOn5, "SINKWD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(steps(wine_run::planStart(c.facts, c.need)), c.steps) << c.name;
}

TEST(StartPlan, OnlyAWarmPrefixRunsAtOnce) {
    EXPECT_TRUE(wine_run::runsAtOnce(wine_run::planStart(warm(":5"), kWindowsOn5)));
    EXPECT_FALSE(wine_run::runsAtOnce(wine_run::planStart(warm(":7"), kWindowsOn5)));
    EXPECT_FALSE(wine_run::runsAtOnce(
        wine_run::planStart(with(warm(":5"), [](PrefixFacts& f) { f.desktopUp = false; }), kWindowsOn5)));
}

TEST(StartPlan, ARestartForADisplaySaysWhatTheDesktopHas) {
    EXPECT_STREQ(wine_run::planStart(warm(""), kWindowsOn5).why, "a desktop without a display");
    EXPECT_STREQ(wine_run::planStart(warm(":7"), kWindowsOn5).why, "a desktop on another display");
}

} // namespace
