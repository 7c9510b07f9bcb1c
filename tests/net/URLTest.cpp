/*
 * Checks URL::parse and platform::percentEncoded by their results alone: the scheme comes back
 * lowercased while the host keeps its case, an IPv6 host loses its brackets, text that is no
 * absolute address gives an empty result, and loopback detection goes by the whole host.
 */
#include "platform/net/URL.h"

#include <gtest/gtest.h>

using platform::URL;

TEST(URLTest, ParsesSchemeHostAndPort) {
    auto url = URL::parse("HTTPS://Example.com:8443/a/b?c=d");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "Example.com");
    EXPECT_EQ(url->port(), 8443);
    auto v6 = URL::parse("http://[::1]:80/x");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->host(), "::1");
}

TEST(URLTest, RejectsWhatIsNoAbsoluteAddress) {
    // Each text fails for its own reason: it is empty, has no scheme, is only a relative path, has
    // a scheme but no host, has a space in the path, or has a space in the scheme.
    for (const char* text : {"", "not a url", "/relative/path", "http://", "https://host/with space", "ht tp://x"})
        EXPECT_FALSE(URL::parse(text)) << text;
}

TEST(URLTest, LoopbackHosts) {
    struct Case {
        const char* url;
        bool loopback;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"http://127.0.0.1:8765/", true},
             {"http://127.255.0.9/", true},
             {"http://localhost/", true},
             {"http://LOCALHOST:1/", true},
             {"http://[::1]/", true},
             {"http://128.0.0.1/", false},
             {"http://10.0.0.1/", false},
             {"http://[::2]/", false},
             {"http://localhost.example.com/", false},
             {"http://127.0.0.1.nip.io/", false},
         }) {
        auto url = URL::parse(c.url);
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(url->isLoopbackHost(), c.loopback) << c.url;
    }
}

TEST(URLTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(platform::percentEncoded("FkThf4Vu-._~09"), "FkThf4Vu-._~09");
    // Every character outside the unreserved set becomes a percent sign and two uppercase hex
    // digits, and that includes the percent sign itself, which turns into %25.
    EXPECT_EQ(platform::percentEncoded("a&grant_type=x y+/%"), "a%26grant_type%3Dx%20y%2B%2F%25");
    EXPECT_EQ(platform::percentEncoded("\xC3\xA9"), "%C3%A9");
}
