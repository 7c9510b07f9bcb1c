/*
 * Pins contentHash to fixed expected digests for empty, short, exactly 4 MiB and 4 MiB plus one
 * byte of input. It also checks that contentHashOfFile reads a file to the same digest as hashing
 * its bytes in memory, and gives an empty result once the file is gone.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/ContentHash.h"

namespace {

using catalogserver::contentHash;

TEST(ContentHash, MatchesTheServiceCheckValues) {
    const std::string fourMiB(4 * 1024 * 1024, '\0');
    EXPECT_EQ(contentHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(contentHash("hello"), "9595c9df90075148eb06860365df33584b75bff782a510c6cd4883a419833d50");
    EXPECT_EQ(contentHash(fourMiB), "c7e946d101855255d919ef0c70718633adf77d3dfb3adeeecf5d0cb4e951be58");
    EXPECT_EQ(contentHash(fourMiB + '\0'), "14a4d47f23a30177885d9820122f17d2d3a55fe63f7f5c27b95f689e0b2accd6");
}

TEST(ContentHash, FileAndMemoryAgreeAcrossTheBlockBoundary) {
    testsupport::TemporaryFolder folder("hash");
    const auto path = folder / "bytes";
    std::string bytes(4 * 1024 * 1024 + 1, '\0');
    // Position-dependent bytes, so a block read twice or skipped would change the file's digest.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(catalogserver::contentHashOfFile(path), contentHash(bytes));
    std::filesystem::remove(path);
    EXPECT_FALSE(catalogserver::contentHashOfFile(path));
}

}  // namespace
