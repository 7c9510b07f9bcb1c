/*
 * Computes a block-wise SHA-256 hash. The input is cut into 4 MiB blocks, each block's 32-byte
 * SHA-256 digests are concatenated, and the lowercase hex SHA-256 of that concatenation is the
 * result. contentHash does this over bytes in memory, and contentHashOfFile does it over a file
 * read block by block.
 */
#include "tools/catalog-server/ContentHash.h"

#include <array>
#include <fstream>
#include <vector>

#include <openssl/evp.h>

namespace catalogserver {

namespace {

constexpr size_t blockSize = 4 * 1024 * 1024;
using Digest = std::array<unsigned char, 32>;

Digest sha256(const void* data, size_t size) {
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(data, size, digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

std::string hex(const Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

std::string finish(const std::vector<unsigned char>& blockDigests) {
    return hex(sha256(blockDigests.data(), blockDigests.size()));
}

}  // namespace

std::string contentHash(std::string_view bytes) {
    std::vector<unsigned char> blockDigests;
    // Empty input has no blocks, so the result is the hash of zero digest bytes.
    for (size_t offset = 0; offset < bytes.size(); offset += blockSize) {
        auto digest = sha256(bytes.data() + offset, std::min(blockSize, bytes.size() - offset));
        blockDigests.insert(blockDigests.end(), digest.begin(), digest.end());
    }
    return finish(blockDigests);
}

std::optional<std::string> contentHashOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<char> block(blockSize);
    std::vector<unsigned char> blockDigests;
    // A short final read sets failbit and ends the loop after its block is hashed. For example, a
    // 9 MiB file gives blocks of 4, 4 and 1 MiB and 96 digest bytes.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        auto digest = sha256(block.data(), got);
        blockDigests.insert(blockDigests.end(), digest.begin(), digest.end());
    }
    if (in.bad()) return std::nullopt;
    return finish(blockDigests);
}

}  // namespace catalogserver
