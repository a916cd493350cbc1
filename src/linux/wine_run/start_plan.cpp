#include "linux/wine_run/start_plan.h"

namespace wine_run {

bool operator==(const ServerIdentity& a, const ServerIdentity& b) {
    return a.pid == b.pid && a.socketInode == b.socketInode && a.socketChangedNs == b.socketChangedNs;
}

bool runsAtOnce(const StartPlan& plan) {
    return !plan.endOrphans && !plan.stopServer && !plan.makePrefix && !plan.startServer && !plan.startKeeper &&
           !plan.waitForKeeper && !plan.waitForDesktop;
}

namespace {

// A fresh server, with its keeper (and its desktop, for a program that
// opens windows).
StartPlan freshServer(StartPlan plan, const DesktopNeed& need) {
    plan.startServer = true;
    plan.startKeeper = true;
    plan.waitForKeeper = true;
    plan.waitForDesktop = need.windows;
    return plan;
}

} // namespace

StartPlan planStart(const PrefixFacts& facts, const DesktopNeed& need) {
    StartPlan plan;
    const bool serverUp = facts.server.pid != 0;
    // A keeper whose note is held but that was started for another server
    // (one that went away, whether or not a new one got its process id)
    // lives on a server that is gone, with whatever that server started.
    const bool keeperOfThisServer = facts.keeperAlive && facts.keeperServer == facts.server && serverUp;
    plan.endOrphans = facts.keeperAlive && !keeperOfThisServer;

    if (!facts.made) {
        // A server of a prefix never made whole is what a boot cut short
        // left (with, say, a plugplay.exe blocked on its pipe, which keeps
        // it up for ever): nothing of ours can run on it.
        plan.stopServer = serverUp;
        plan.makePrefix = true;
        plan.why = serverUp ? "a server left by a prefix boot cut short" : "no prefix yet";
        return freshServer(plan, need);
    }
    if (!serverUp) {
        plan.why = plan.endOrphans ? "the server went away, its processes did not" : "no server";
        return freshServer(plan, need);
    }
    if (keeperOfThisServer) {
        // A program without windows runs on any desktop; one with windows
        // only on a desktop of its own display.
        if (!need.windows || facts.keeperDisplay == need.display) {
            // (A keeper whose desktop is up runs, whatever it said before.)
            plan.waitForKeeper = !facts.keeperRuns && !facts.desktopUp;
            plan.waitForDesktop = need.windows && !facts.desktopUp;
            plan.why = "a warm server";
            return plan;
        }
        plan.why = facts.keeperDisplay.empty() ? "a desktop without a display" : "a desktop on another display";
    } else if (!need.windows) {
        // A server without a keeper of ours (another program started it, or
        // its keeper has ended): a program without windows runs on it as it is.
        plan.why = "a server without a desktop keeper";
        return plan;
    } else {
        plan.why = "a server whose desktop's display is not known";
    }
    // The desktop cannot change its display: the server goes, once the
    // jobs on it are done, and a new one starts on this display.
    plan.stopServer = true;
    plan.onceIdle = true;
    return freshServer(plan, need);
}

} // namespace wine_run
