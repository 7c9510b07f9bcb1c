/*
 * Checks that base64Encode and base64Decode round-trip the standard test vectors, and that
 * decoding refuses malformed input such as wrong or missing padding, whitespace, characters from
 * another alphabet and padding in the middle.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Base64.h"

using namespace platform;

TEST(Base64Test, EncodesTheStandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"ujzde8gxd6ncf10:epf91dhodzdoc9i", "dWp6ZGU4Z3hkNm5jZjEwOmVwZjkxZGhvZHpkb2M5aQ=="},
    };
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(std::string_view(plain)), encoded);
        auto back = base64Decode(encoded);
        ASSERT_TRUE(back) << encoded;
        EXPECT_EQ(std::string(back->begin(), back->end()), plain);
    }
    // Bytes FB FF BF split into the 6-bit groups 62, 63, 62, 63, so the output shows which
    // characters stand for 62 and 63.
    const Bytes high{0xFB, 0xFF, 0xBF};
    EXPECT_EQ(base64Encode(high), "+/+/") << "the standard alphabet, not the URL one";
}

TEST(Base64Test, RejectsWhatIsNotBase64) {
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v\n", "Zm9v YmFy", "Zm-_", "Zh==", "Zm9=Zm9v", "====", "Zg==Zg=="})
        EXPECT_FALSE(base64Decode(bad)) << '"' << bad << '"';
}
