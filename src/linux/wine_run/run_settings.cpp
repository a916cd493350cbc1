#include "linux/wine_run/run_settings.h"

#include <cstring>

namespace wine_run {

namespace {

bool isSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

} // namespace

std::optional<int> warmSecondsFrom(const char* value) {
    if (!isSet(value))
        return kDefaultWarmSeconds;
    long seconds = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        seconds = seconds * 10 + (*c - '0');
        if (seconds > kLongestWarmSeconds)
            return std::nullopt;
    }
    return int(seconds);
}

int serverLingerSeconds(int warmSeconds) {
    return warmSeconds < 1 ? 1 : warmSeconds > 5 ? 5 : warmSeconds;
}

std::string prefixPathFrom(const char* huePrefix, const std::string& builtIn, const char* xdgCacheHome,
                           const char* home) {
    if (isSet(huePrefix))
        return huePrefix;
    if (!builtIn.empty())
        return builtIn;
    // The XDG rule: a relative XDG_CACHE_HOME is to be ignored.
    if (isSet(xdgCacheHome) && xdgCacheHome[0] == '/')
        return std::string(xdgCacheHome) + "/hue/wineprefix";
    if (isSet(home))
        return std::string(home) + "/.cache/hue/wineprefix";
    return "";
}

std::string cacheFolderOf(const std::string& prefix, const char* huePrefix, const std::string& builtIn) {
    if (isSet(huePrefix) || !builtIn.empty())
        return "";
    const size_t slash = prefix.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "" : prefix.substr(0, slash);
}

DesktopNeed desktopNeedFrom(const char* display, const char* noWindow) {
    DesktopNeed need;
    need.display = isSet(display) ? display : "";
    need.windows = !need.display.empty() && !(noWindow != nullptr && std::strcmp(noWindow, "1") == 0);
    return need;
}

WineLocale wineLocaleFrom(const char* lcAll, const char* lcMessages, const char* lang) {
    std::string messages = isSet(lcAll) ? lcAll : isSet(lcMessages) ? lcMessages : isSet(lang) ? lang : "C";
    if (messages == "C" || messages == "POSIX" || messages.rfind("C.", 0) == 0)
        messages = "C";
    return {"zh_TW.UTF-8", messages};
}

} // namespace wine_run
