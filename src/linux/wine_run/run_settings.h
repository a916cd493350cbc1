// What a run of wine-run is told by its environment: the prefix, how long
// Wine stays warm after the last job, what the program needs of a desktop,
// and the locale Wine is given. Plain functions of the values, so that each
// rule can be checked without a process.
#pragma once
#include <optional>
#include <string>

namespace wine_run {

// The seconds the prefix's server and desktop keeper stay up after the last
// job (HUE_WINE_WARM_SECONDS), when none is given.
constexpr int kDefaultWarmSeconds = 180;
constexpr int kLongestWarmSeconds = 86400;

// HUE_WINE_WARM_SECONDS: unset or empty gives the default; a whole number
// from 0 to a day is taken; anything else is refused (nullopt).
std::optional<int> warmSecondsFrom(const char* value);

// The seconds the server itself lingers after its last program: the
// keeper is its last program while warm, so a few seconds bridge a
// keeper's end and a new start, and no more; at least one, so that a
// program's end is seen before its server's.
int serverLingerSeconds(int warmSeconds);

// The prefix: HUE_WINE_PREFIX when set, else the tree's own (builtIn), else
// (an installed runner, builtIn empty) $XDG_CACHE_HOME/hue/wineprefix or
// ~/.cache/hue/wineprefix. Empty when none can be named (no HOME either).
std::string prefixPathFrom(const char* huePrefix, const std::string& builtIn, const char* xdgCacheHome,
                           const char* home);

// The cache folder the installed runner's prefix lives in (the prefix's
// parent), or empty when the prefix is not the cache's own.
std::string cacheFolderOf(const std::string& prefix, const char* huePrefix, const std::string& builtIn);

// What the program needs of Wine's desktop. A program that may open a
// window (a display is set and the caller has not said it opens none with
// HUE_WINE_NO_WINDOW=1) waits for a desktop on its display; any other runs
// on whatever desktop there is.
struct DesktopNeed {
    bool windows = false;
    std::string display; // the program's DISPLAY (empty: none)
};
DesktopNeed desktopNeedFrom(const char* display, const char* noWindow);

// The locale Wine is given: the ANSI code page 950 the module's texts are
// written for comes from LC_CTYPE alone, and the language of every message
// stays the user's own (LC_MESSAGES from LC_ALL, LC_MESSAGES or LANG, in
// that order). Wine takes "C.UTF-8" for a Chinese user, so a C locale of
// any kind is given as plain "C", whose language is English, as C's is.
struct WineLocale {
    std::string ctype;    // LC_CTYPE
    std::string messages; // LC_MESSAGES
};
WineLocale wineLocaleFrom(const char* lcAll, const char* lcMessages, const char* lang);

} // namespace wine_run
