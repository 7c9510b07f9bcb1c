#pragma once
// The gallery's pages: each builds a screen-sized view tree for the current device.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/RootView.h"

namespace gallery {

struct Page {
    std::string name;
    std::function<void(platform::RootView& root)> build;
};

std::vector<Page> pages();
// One sheet of every named asset of the manifest, for the current idiom and the other.
void buildAssetSheet(platform::RootView& root, const std::vector<std::string>& names);

}  // namespace gallery
