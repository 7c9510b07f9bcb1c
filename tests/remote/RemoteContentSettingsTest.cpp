/*
 * Checks how RemoteContentSettings parses a settings document and how resolve picks the file it
 * reads. parse fills in default addresses and an archive ceiling when they are absent, requires
 * the four credentials, and reports one reason string for each rejected document. resolve is tried
 * with environment variables fixed by ScopedEnv and a temporary config home. Files are written
 * step by step, so each source of higher priority is shown to shadow the ones before it.
 */
#include "app/remote/RemoteContentSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/TemporaryFolder.h"

using velmora::RemoteContentSettings;

namespace {

// Creates missing parent folders first, because the user settings file sits in a subfolder that
// does not exist yet.
void write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Sets an environment variable for the scope, restoring the previous value.
class ScopedEnv {
public:
    // Saves the old value before changing it; a null value unsets the variable for the scope.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Keeps the pointer it was given, so that string must outlive the object; the tests pass
    // literals.
    const char* name_;
    // Empty when the variable was unset beforehand, so the destructor unsets it instead of
    // restoring a value.
    std::optional<std::string> old_;
};

// A fragment without braces, so tests can wrap it or append more fields.
constexpr const char* kCredentials =
    R"("appKey": "abcdefghijklmno", "appSecret": "pqrstuvwxyz0123", "authorizationCode": "code", "fallbackRefreshToken": "fb")";

TEST(RemoteContentSettingsTest, AddressesDefaultToDropboxAndCredentialsAreRequired) {
    auto s = RemoteContentSettings::parse(std::string("{") + kCredentials + "}");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->appKey, "abcdefghijklmno");
    EXPECT_EQ(s->fallbackRefreshToken, "fb");
    EXPECT_EQ(s->tokenEndpoint, "https://api.dropboxapi.com/oauth2/token");
    EXPECT_EQ(s->apiHost, "https://api.dropboxapi.com");
    EXPECT_EQ(s->contentHost, "https://content.dropboxapi.com");
    // The default ceiling is 1024 << 20 bytes, which is 1024 megabytes.
    EXPECT_EQ(s->maximumArchiveBytes, std::size_t{1024} << 20);
    auto ceiling = RemoteContentSettings::parse(std::string("{") + kCredentials + R"(, "maximumArchiveMegabytes": 3})");
    ASSERT_TRUE(ceiling);
    // A ceiling of 3 megabytes becomes 3 << 20 = 3145728 bytes.
    EXPECT_EQ(ceiling->maximumArchiveBytes, std::size_t{3} << 20);

    struct Case {
        std::string json;
        std::string reason;
    };
    // The accepted range is 1 to 1048576 megabytes: 0 and -5 fall below it, 1.5 is not whole, and
    // 99999999999 is above it.
    const std::string kBadCeiling = "\"maximumArchiveMegabytes\" is not a whole number from 1 to 1048576";
    for (const Case& c : std::vector<Case>{
             {R"({"appKey": "a", "appSecret": "b", "authorizationCode": "c"})", "\"fallbackRefreshToken\" is missing"},
             {std::string("{") + kCredentials + R"(, "apiHost": 5})", "\"apiHost\" is not a string"},
             {"[]", "not a JSON object"},
             {std::string("{") + kCredentials + R"(, "maximumArchiveMegabytes": 0})", kBadCeiling},
             {std::string("{") + kCredentials + R"(, "maximumArchiveMegabytes": -5})", kBadCeiling},
             {std::string("{") + kCredentials + R"(, "maximumArchiveMegabytes": 1.5})", kBadCeiling},
             {std::string("{") + kCredentials + R"(, "maximumArchiveMegabytes": 99999999999})", kBadCeiling},
             {"{", "not a JSON object"},
         }) {
        std::string error;
        // parse returns nothing and reports the reason through the error pointer.
        EXPECT_FALSE(RemoteContentSettings::parse(c.json, &error)) << c.json;
        EXPECT_EQ(error, c.reason);
    }
}

TEST(RemoteContentSettingsTest, ResolveOrderExplicitThenEnvironmentThenUserFileThenDemo) {
    testsupport::TemporaryFolder dir;
    // Unsets the override, so a value in the caller's environment cannot choose the file.
    ScopedEnv noOverride("VELMORA_SETTINGS", std::nullopt);
    // Points the user config folder into the temporary folder, which starts out empty.
    ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    std::filesystem::path chosen;

    // Nothing written yet: the demo settings, which point at the local catalog server.
    auto demo = RemoteContentSettings::resolve(std::nullopt, nullptr, &chosen);
    ASSERT_TRUE(demo);
    EXPECT_EQ(chosen, RemoteContentSettings::demoFile());
    EXPECT_EQ(demo->apiHost, "http://127.0.0.1:8765");
    EXPECT_EQ(demo->tokenEndpoint, "http://127.0.0.1:8765/oauth2/token");
    // The demo key has the same length as the 15-character appKey in kCredentials.
    EXPECT_EQ(demo->appKey.size(), 15u);

    // Once the user file exists, it wins over the demo.
    write(dir.path() / "velmora" / "settings.json", std::string("{") + kCredentials + "}");
    auto user = RemoteContentSettings::resolve(std::nullopt, nullptr, &chosen);
    ASSERT_TRUE(user);
    EXPECT_EQ(chosen, dir.path() / "velmora" / "settings.json");
    EXPECT_EQ(user->appKey, "abcdefghijklmno");

    write(dir.path() / "other.json", std::string("{") + kCredentials + R"(, "apiHost": "http://127.0.0.1:1"})");
    {
        // The environment variable names a file that wins over the user file, which its different
        // apiHost shows.
        ScopedEnv override("VELMORA_SETTINGS", (dir.path() / "other.json").string());
        auto fromEnv = RemoteContentSettings::resolve(std::nullopt);
        ASSERT_TRUE(fromEnv);
        EXPECT_EQ(fromEnv->apiHost, "http://127.0.0.1:1");
    }

    // A named file must exist and be valid; there is no silent fallback to the demo.
    std::string error;
    // An explicit path that does not exist is an error, not a fallback.
    EXPECT_FALSE(RemoteContentSettings::resolve(dir.path() / "missing.json", &error));
    EXPECT_NE(error.find("missing.json: cannot be read"), std::string::npos) << error;
    write(dir.path() / "velmora" / "settings.json", "{broken");
    // The user file is now not valid JSON, and resolve fails instead of falling back to the demo.
    EXPECT_FALSE(RemoteContentSettings::resolve(std::nullopt, &error));
    EXPECT_NE(error.find("not a JSON object"), std::string::npos) << error;
}

}  // namespace
