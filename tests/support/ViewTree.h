#pragma once
// The view trees a flow or a program dumps (JSON: each view's type, id, frame, ... and its
// "children"), read by tests.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

// Views of a dumped tree, depth first (anything but an object, such as a tree that could not
// be read, has none).
inline void collect(const nlohmann::json& node, std::vector<nlohmann::json>& all) {
    if (!node.is_object()) return;
    all.push_back(node);
    if (node.contains("children"))
        for (const auto& child : node["children"]) collect(child, all);
}

// The view of a dumped tree with this accessibility identifier (the first, depth first); a test
// failure and an empty object when there is none.
inline nlohmann::json view(const nlohmann::json& root, const std::string& id) {
    std::vector<nlohmann::json> all;
    collect(root, all);
    for (const auto& v : all)
        if (v.value("id", "") == id) return v;
    ADD_FAILURE() << "no view " << id;
    return nlohmann::json::object();
}

}  // namespace testsupport
