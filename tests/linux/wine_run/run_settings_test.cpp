// What wine-run takes from its environment.
#include <gtest/gtest.h>

#include "linux/wine_run/run_settings.h"

namespace {

TEST(WarmSeconds, WholeSecondsUpToADayAreTakenAndNothingElse) {
    EXPECT_EQ(wine_run::warmSecondsFrom(nullptr), wine_run::kDefaultWarmSeconds);
    EXPECT_EQ(wine_run::warmSecondsFrom(""), wine_run::kDefaultWarmSeconds);
    EXPECT_EQ(wine_run::warmSecondsFrom("0"), 0);
    EXPECT_EQ(wine_run::warmSecondsFrom("600"), 600);
    EXPECT_EQ(wine_run::warmSecondsFrom("86400"), 86400);
    for (const char* refused : {"86401", "-1", "1.5", "10s", " 10", "abc", "99999999999999999999"})
        EXPECT_EQ(wine_run::warmSecondsFrom(refused), std::nullopt) << refused;
}

TEST(WarmSeconds, TheServerOutlivesItsLastProgramByOneToFiveSeconds) {
    EXPECT_EQ(wine_run::serverLingerSeconds(0), 1);
    EXPECT_EQ(wine_run::serverLingerSeconds(3), 3);
    EXPECT_EQ(wine_run::serverLingerSeconds(180), 5);
}

TEST(PrefixPath, TheCallersThenTheTreesThenTheCacheFolders) {
    EXPECT_EQ(wine_run::prefixPathFrom("/p", "/tree/wineprefix", "/c", "/h"), "/p");
    EXPECT_EQ(wine_run::prefixPathFrom("", "/tree/wineprefix", "/c", "/h"), "/tree/wineprefix");
    EXPECT_EQ(wine_run::prefixPathFrom(nullptr, "", "/c", "/h"), "/c/hue/wineprefix");
    // A relative XDG_CACHE_HOME is no cache folder (the XDG rule).
    EXPECT_EQ(wine_run::prefixPathFrom(nullptr, "", "c", "/h"), "/h/.cache/hue/wineprefix");
    EXPECT_EQ(wine_run::prefixPathFrom(nullptr, "", nullptr, "/h"), "/h/.cache/hue/wineprefix");
    EXPECT_EQ(wine_run::prefixPathFrom(nullptr, "", nullptr, nullptr), "");
}

TEST(PrefixPath, OnlyTheCachesPrefixHasACacheFolderToCheck) {
    EXPECT_EQ(wine_run::cacheFolderOf("/c/hue/wineprefix", nullptr, ""), "/c/hue");
    EXPECT_EQ(wine_run::cacheFolderOf("/p", "/p", ""), "");
    EXPECT_EQ(wine_run::cacheFolderOf("/tree/wineprefix", nullptr, "/tree/wineprefix"), "");
}

TEST(DesktopNeed, WindowsOnlyWithADisplayAndUnlessTheCallerSaysNone) {
    EXPECT_FALSE(wine_run::desktopNeedFrom(nullptr, nullptr).windows);
    EXPECT_FALSE(wine_run::desktopNeedFrom("", nullptr).windows);
    EXPECT_TRUE(wine_run::desktopNeedFrom(":97", nullptr).windows);
    EXPECT_TRUE(wine_run::desktopNeedFrom(":97", "0").windows);
    EXPECT_FALSE(wine_run::desktopNeedFrom(":97", "1").windows);
    EXPECT_EQ(wine_run::desktopNeedFrom(":97", "1").display, ":97");
}

TEST(WineLocale, CodePage950FromCtypeAloneAndTheUsersOwnMessages) {
    struct Case {
        const char *lcAll, *lcMessages, *lang, *messages;
    } const cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", "en_GB.UTF-8"},
        {"fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8"},
        {"", "de_DE.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"},
        {nullptr, nullptr, nullptr, "C"},
        // Wine reads "C.UTF-8" as Chinese once LC_CTYPE is: C of any kind is plain C.
        {nullptr, nullptr, "C.UTF-8", "C"},
        {nullptr, "POSIX", nullptr, "C"},
        {"C.utf8", nullptr, nullptr, "C"},
        {nullptr, nullptr, "zh_TW.UTF-8", "zh_TW.UTF-8"},
    };
    for (const Case& c : cases) {
        const wine_run::WineLocale locale = wine_run::wineLocaleFrom(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(locale.ctype, "zh_TW.UTF-8");
        EXPECT_EQ(locale.messages, c.messages) << (c.lcAll ? c.lcAll : "-") << " "
                                               << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

} // namespace
