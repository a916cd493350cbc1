// What the prefix's files say: whether it was made, which server runs (the
// process holding the server's lock, as Wine's own tools find it, without a
// look at any process), the desktop keeper's note, and the locks runs take.
#pragma once
#include <string>
#include <sys/types.h>

#include "linux/wine_run/start_plan.h"

namespace wine_run {

// The names wine-run keeps in the prefix.
inline constexpr const char* kMadeNote = ".ready";
inline constexpr const char* kSetupLock = ".wine-run-lock";   // held while a run sets the prefix up
inline constexpr const char* kJobsFile = ".wine-run-jobs";    // shared by every running job; its time is the last job's
inline constexpr const char* kKeeperNote = ".desktop-keeper"; // locked by the keeper while it lives
inline constexpr const char* kKeeperStarted = ".desktop-started"; // made by the keeper once it runs
inline constexpr const char* kDesktopReady = ".desktop-ready";    // made by the keeper once the desktop is up

// The folder the prefix's server works in: Wine names it from the prefix's
// device and inode, under /tmp/.wine-UID or, in Debian's Wine, under the
// /tmp folder that the prefix's file "wineserver" names. Empty when the
// prefix has no server folder yet.
std::string serverFolderOf(int prefix, const std::string& tmp);

// A prefix copied from another user's keeps the name of that user's /tmp
// folder for its server (Debian's Wine), where this user's server cannot
// work: the name is let go (removed from the prefix), and Wine picks a new
// one of this user's. True when it was.
bool forgetForeignServerFolder(int prefix, const std::string& tmp);

// The server that runs in `serverFolder` (pid 0: none).
ServerIdentity probeServer(const std::string& serverFolder);

// The keeper's note: "PID SOCKET-INODE SOCKET-CHANGED\nDISPLAY\n".
std::string keeperNoteText(const ServerIdentity& server, const std::string& display);
bool parseKeeperNote(const std::string& text, ServerIdentity& server, std::string& display);

// Reads the prefix's facts (server, keeper, desktop).
PrefixFacts readPrefixFacts(int prefix, const std::string& serverFolder);

// Whether the entry exists (a link counts as missing).
bool hasEntry(int folder, const char* name);

// An open file description lock (shared or exclusive) on the whole file,
// waited for up to `seconds`; false when it was not had in time.
bool lockWithin(int fd, bool exclusive, int seconds);
bool unlock(int fd);

} // namespace wine_run
