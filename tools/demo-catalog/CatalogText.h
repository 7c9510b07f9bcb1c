#pragma once
// The words of the demo catalog: distinct, racing-flavoured titles and descriptions per category,
// file names derived from titles, and game servers with regions and addresses. Deterministic
// from the random source it is given.
#include <string>
#include <vector>

#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "tools/demo-catalog/SeededRandom.h"

namespace democatalog {

struct DemoItem {
    std::string slug;  // file name stem: `image` is slug + ".png", `file` is slug + ".zip"
    std::string title;
    std::string description;
    bool isLastAdded = false;
};

struct DemoServer {
    std::string title;
    std::string region;
    std::string ip;  // IPv4, with or without ":port"
};

// `count` items with distinct titles and distinct slugs.
std::vector<DemoItem> makeItems(velmora::EnhancementDetailScreenTypeEnum category, int count, SeededRandom& random);
// `count` servers with distinct titles and distinct addresses (distinct also without dots and colons).
std::vector<DemoServer> makeServers(int count, SeededRandom& random);

// "Kestrel Strada RS '92" gives "kestrel_strada_rs_92".
std::string slugify(const std::string& title);

}  // namespace democatalog
