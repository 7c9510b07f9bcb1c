#pragma once
// The servers' document the server list's tests serve (and app/flows/servers-copy.yaml
// expects): thirty servers "Server N" from "EU" at 10.0.0.N:7777, where server 2 has no address.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace serverstest {

inline constexpr int kServerCount = 30;
inline constexpr int kServerWithoutAddress = 2;

inline std::string addressOf(int i) {
    return i == kServerWithoutAddress ? "" : "10.0.0." + std::to_string(i) + ":7777";
}

// Writes <root>/servers/content.json.
inline void writeServersDocument(const std::filesystem::path& root) {
    nlohmann::json servers = nlohmann::json::array();
    for (int i = 0; i < kServerCount; ++i)
        servers.push_back({{"iolh", "Server " + std::to_string(i)}, {"ij39bf", "EU"}, {"jluyvx9v", addressOf(i)}});
    std::filesystem::create_directories(root / "servers");
    std::ofstream(root / "servers" / "content.json") << nlohmann::json{{"characters", {{"servers", servers}}}}.dump();
}

}  // namespace serverstest
