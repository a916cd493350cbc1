// A prefix whose making a run of ours began and did not finish: wineboot
// killed with the run (huevideo kills wine-run at its bounds) leaves the
// registry and Wine's note that the prefix is up to date, without the
// system's files, and Wine never boots it again ("could not load
// kernel32.dll"). A run marks a making it begins in a fresh prefix
// (kMakingNote); the next run finds the mark, empties the prefix and makes
// it anew. A prefix someone else made never carries the mark.
#pragma once

namespace wine_run {

inline constexpr const char* kMakingNote = ".making";

// Removes every entry of the prefix but wine-run's own files (its locks and
// the mark), never following a link (dosdevices holds links to / and the
// drives). False, with errno, when something could not be removed.
bool emptyHalfMadePrefix(int prefix);

} // namespace wine_run
