/*
 * Tests parsing of strings tables with comments and escapes, lookup that falls back from the
 * current language to English and then to the key itself, and how the preferred language is read
 * from environment variables.
 */
#include <gtest/gtest.h>

#include "platform/foundation/LocalizedStrings.h"

using namespace platform;

TEST(LocalizedStringsTest, ParsesTablesWithCommentsAndEscapes) {
    auto table = parseStringsTable(R"(/* header */
"Loading" = "Loading";  // trailing
"Quote" = "say \"hi\"\n";
)");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("Loading"), "Loading");
    EXPECT_EQ(table->at("Quote"), "say \"hi\"\n");
    EXPECT_FALSE(parseStringsTable(R"("a" = "b")")) << "a missing semicolon is malformed";
    EXPECT_FALSE(parseStringsTable(R"("a" "b";)"));
}

TEST(LocalizedStringsTest, FallsBackToEnglishThenToTheKey) {
    // The test runs with LANG unset or C; the app's English table is in resources/.
    EXPECT_EQ(localizedString("Mops"), "Mods");
    EXPECT_EQ(localizedString("NoIntConntection"), "No internet connection");
    EXPECT_EQ(localizedString("NoSuchKey"), "NoSuchKey");
}

TEST(LocalizedStringsTest, LanguageComesFromTheEnvironment) {
    // The first entry of the colon-separated LANGUAGE list wins, cut to its language code; an
    // empty LANGUAGE gives way to LC_ALL, where C maps to English.
    setenv("LANGUAGE", "de_DE.UTF-8:en", 1);
    EXPECT_EQ(preferredLanguage(), "de");
    setenv("LANGUAGE", "", 1);
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(preferredLanguage(), "en");
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
}
