/*
 * Builds the text side of the demo catalog from fixed word lists. Titles are a few words picked
 * per category. Descriptions add an opening, an audience, a second feature and a closing. Slugs
 * are titles reduced to lower-case ASCII with underscores. makeItems and makeServers keep drawing
 * until each title, and each slug or punctuation-free address, is new, tracking what they have
 * seen in sets. Every choice comes from the SeededRandom passed in, so the order of draws is the
 * output: adding, removing or reordering a pick changes every item after it, even a pick whose
 * result is later overwritten.
 */
#include "tools/demo-catalog/CatalogText.h"

#include <set>

namespace democatalog {

namespace {

using Words = std::vector<std::string>;
using velmora::EnhancementDetailScreenTypeEnum;

// The sizes of these lists bound how many plain titles a category can give before makeItems starts
// numbering them. For example, 25 leads times 24 kinds gives 600 mod titles.
const Words modLeads = {"Summer",   "Winter", "Night",     "Pro",     "Vintage", "Endurance", "Street",
                        "Rally",    "Drift",  "Turbo",     "Classic", "Ultra",   "Retro",     "Midnight",
                        "Alpine",   "Desert", "Coastal",   "Neon",    "Carbon",  "Monsoon",   "Le Mans Style",
                        "Hardcore", "Casual", "Broadcast", "Paddock"};
const Words modKinds = {"Slicks Pack",
                        "Weather Overhaul",
                        "Physics Tweaks",
                        "Sound Pack",
                        "HUD Redesign",
                        "Livery Pack",
                        "Tyre Model",
                        "Camera Set",
                        "Lighting Mod",
                        "AI Driver Pack",
                        "Pit Crew Pack",
                        "Dashboard Mod",
                        "Skybox Pack",
                        "Crowd Pack",
                        "Replay Tools",
                        "Telemetry Overlay",
                        "Rain Effects",
                        "Engine Sounds",
                        "Race Rules",
                        "Damage Model",
                        "Flag Marshals",
                        "Mirror Fix",
                        "Force Feedback Profile",
                        "Grid Start Pack"};
// Feature phrases sit mid-sentence after words such as "brings" and "adds", so each is lower-case
// and has no full stop.
const Words modFeatures = {"sharper grip limits",
                           "wetter, darker skies",
                           "louder downshifts",
                           "cleaner dashboards",
                           "smarter AI overtakes",
                           "faster pit stops",
                           "more readable timing screens",
                           "heavier tyre wear",
                           "softer kerb strikes",
                           "brighter headlights at dusk",
                           "a broadcast-style replay camera"};

const Words carBrands = {"Arvento", "Kestrel", "Morano", "Valkar", "Ostrava",   "Brenner", "Sakuro",   "Lumen",
                         "Corvid",  "Halden",  "Taro",   "Vireo",  "Castellan", "Nordvik", "Peregrine"};
const Words carModels = {"Strada", "Veloce", "Furia", "Aero",   "Comet", "Tempest", "Zephyr",
                         "Falco",  "Ridge",  "Onyx",  "Sprint", "Vanta", "Mistral", "Atlas"};
const Words carTrims = {
    "GT3",   "RS",       "Spyder", "Coupe",   "Evo",           "R",   "Turbo S", "Sport", "Rally Edition",
    "Hatch", "Roadster", "LMP2",   "Touring", "Drift Edition", "Cup", "GTE"};
const Words carFeatures = {"a sequential gearbox", "carbon brakes",
                           "a rebuilt flat-six",   "a 2.0 litre turbo four",
                           "a screaming V12",      "wide-body arches",
                           "adjustable aero",      "a period-correct cockpit",
                           "four-wheel drive",     "a limited-slip differential",
                           "a full roll cage"};

const Words trackPlaces = {"Lake Varna", "Eldor",    "Brightwater", "Calder Ridge", "Port Aubrin",
                           "Silverpine", "Redcliff", "Northmoor",   "Santa Vela",   "Kirov Bay",
                           "Haldor",     "Ashford",  "Monte Sorra", "Glenharrow",   "Dunmore"};
const Words trackKinds = {"Circuit",    "Raceway", "Hillclimb", "Street Circuit", "Oval",      "Rally Stage",
                          "Drift Park", "Ring",    "Speedway",  "Karting Track",  "GP Layout", "Club Layout"};
const Words trackFeatures = {"a blind crest into turn one",
                             "a kilometre-long back straight",
                             "off-camber hairpins",
                             "night lighting on every corner",
                             "a tight chicane before the pits",
                             "elevation changes of 80 metres",
                             "a banked final corner",
                             "sausage kerbs at every apex",
                             "a fast esses section",
                             "a narrow pit lane"};

const Words mapPlaces = {"Coastal Highway", "Industrial Docks",  "Mountain Pass", "Desert Canyon",   "Old Town",
                         "Airfield",        "Forest Loop",       "City Grid",     "Harbour Run",     "Snow Valley",
                         "Quarry",          "Motorway Junction", "Riverside",     "Sunset Boulevard"};
const Words mapKinds = {"Free Roam",   "Drift Map", "Touge",      "Cruise Map",  "Drag Strip",
                        "Parking Lot", "Test Area", "Open World", "Time Attack", "Car Meet Spot"};
const Words mapFeatures = {"traffic-free roads",
                           "hidden shortcuts",
                           "a two-lane touge with guardrails",
                           "wide drift zones",
                           "a quarter-mile drag strip",
                           "a petrol station meeting point",
                           "tunnels with echoing exhaust notes",
                           "long sweeping bends",
                           "a rooftop car park",
                           "cones for gymkhana runs"};

const Words audiences = {"league racers",   "hotlap hunters",  "casual weekend drivers",
                         "drift crews",     "endurance teams", "sim-rig owners with wheel and pedals",
                         "gamepad players", "streamers"};
// Each closing is a whole sentence that ends the description; makeDescription replaces the first
// "%d" in it itself, not through printf.
const Words closings = {"Works online and offline.",
                        "Compatible with the latest simulator update.",
                        "Tested in 24-car grids.",
                        "Installs in a minute: unpack the archive into the content folder.",
                        "Includes a readme with setup tips.",
                        "Runs smoothly on mid-range hardware.",
                        "Version 1.%d, rebuilt from scratch.",
                        "Feedback is welcome on the community forum."};

// Car titles draw a two-digit suffix 40% of the time: range(70, 99) giving 92 makes "Kestrel
// Strada RS '92". Track titles get " (Night)" or " (Reverse)" 20% of the time, each half as often.
std::string makeTitle(EnhancementDetailScreenTypeEnum category, SeededRandom& random) {
    switch (category) {
    case EnhancementDetailScreenTypeEnum::mops: return random.pick(modLeads) + " " + random.pick(modKinds);
    case EnhancementDetailScreenTypeEnum::cars: {
        auto title = random.pick(carBrands) + " " + random.pick(carModels) + " " + random.pick(carTrims);
        if (random.chance(0.4)) title += " '" + std::to_string(random.range(70, 99));
        return title;
    }
    case EnhancementDetailScreenTypeEnum::tracks: {
        auto title = random.pick(trackPlaces) + " " + random.pick(trackKinds);
        if (random.chance(0.2)) title += random.chance(0.5) ? " (Night)" : " (Reverse)";
        return title;
    }
    // сartographic, and any value outside the listed cases, falls through to the map title below.
    case EnhancementDetailScreenTypeEnum::сartographic: break;
    }
    return random.pick(mapPlaces) + " " + random.pick(mapKinds);
}

// `features` starts at modFeatures and each branch repoints it, so the added feature comes from
// the same list as the opening's and can be the same phrase. A value outside the listed cases gets
// an empty opening and mod features.
std::string makeDescription(EnhancementDetailScreenTypeEnum category, const std::string& title, SeededRandom& random) {
    const Words* features = &modFeatures;
    std::string opening;
    switch (category) {
    case EnhancementDetailScreenTypeEnum::mops:
        opening = title + " brings " + random.pick(modFeatures) + " to every session.";
        break;
    case EnhancementDetailScreenTypeEnum::cars:
        features = &carFeatures;
        opening = "The " + title + " arrives with " + random.pick(carFeatures) + " and " +
                  std::to_string(random.range(2, 9)) + " liveries.";
        break;
    case EnhancementDetailScreenTypeEnum::tracks:
        features = &trackFeatures;
        // The length uses two draws. range(18, 72) / 10 gives the whole part 1 to 7 (45 gives 4),
        // and range(0, 9) gives the tenth, so the result reads like "4.3 km".
        opening = title + " is a " + std::to_string(random.range(18, 72) / 10) + "." +
                  std::to_string(random.range(0, 9)) + " km layout with " + random.pick(trackFeatures) + ".";
        break;
    case EnhancementDetailScreenTypeEnum::сartographic:
        features = &mapFeatures;
        opening = title + " opens up " + random.pick(mapFeatures) + " for you and your friends.";
        break;
    }
    std::string text =
        opening + " Made for " + random.pick(audiences) + ", it also adds " + random.pick(*features) + ".";
    auto closing = random.pick(closings);
    // The digit is drawn only when the picked closing has the slot, so "Version 1.%d" becomes, for
    // example, "Version 1.4" at the cost of one extra draw.
    if (auto slot = closing.find("%d"); slot != std::string::npos)
        closing.replace(slot, 2, std::to_string(random.range(0, 9)));
    return text + " " + closing;
}

}  // namespace

// Keeps ASCII letters (lower-cased) and digits and drops apostrophes. Any run of other bytes,
// including UTF-8 letters, becomes one underscore. Separators before the first kept character are
// skipped and trailing ones are trimmed, so "Eldor Oval (Night)" gives "eldor_oval_night".
std::string slugify(const std::string& title) {
    std::string slug;
    for (char c : title) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug.push_back(c);
        else if (c >= 'A' && c <= 'Z')
            slug.push_back(static_cast<char>(c - 'A' + 'a'));
        else if (c == '\'')
            continue;
        else if (!slug.empty() && slug.back() != '_')
            slug.push_back('_');
    }
    while (!slug.empty() && slug.back() == '_') slug.pop_back();
    return slug;
}

// Returns an empty list for a count of 0 or below. A draw is rejected when its title or its slug
// was seen before, because titles that differ only in case or punctuation still share a slug.
std::vector<DemoItem> makeItems(EnhancementDetailScreenTypeEnum category, int count, SeededRandom& random) {
    std::vector<DemoItem> items;
    std::set<std::string> titles;
    std::set<std::string> slugs;
    // Once the word lists run short (catalogs of thousands), a title drawn again is numbered.
    int collisions = 0;
    while (static_cast<int>(items.size()) < count) {
        auto title = makeTitle(category, random);
        // After 20 rejected draws in a row, the title gets items.size() + 1 appended, e.g. " 412"
        // when 411 items exist. The counter resets after each accepted item, so numbering lasts
        // only while plain titles keep colliding.
        if (collisions >= 20) title += " " + std::to_string(items.size() + 1);
        auto slug = slugify(title);
        if (!titles.insert(title).second || !slugs.insert(slug).second) {
            ++collisions;
            continue;
        }
        collisions = 0;
        DemoItem item;
        item.slug = slug;
        item.title = title;
        item.description = makeDescription(category, title, random);
        // The flag is drawn for every item, even the ones forced below, so the number of draws per
        // item does not depend on its position.
        item.isLastAdded = random.chance(0.2);
        items.push_back(std::move(item));
    }
    // The "last added" filter always has something to show.
    for (size_t index = 0; index < items.size() && index < 3; ++index)
        items[items.size() - 1 - index].isLastAdded = true;
    return items;
}

// A server is rejected if its title or its punctuation-free address was used before. A title is a
// region tag, one of 16 names and a number 1 to 9, so at most 6 × 16 × 9 = 864 distinct titles
// exist.
std::vector<DemoServer> makeServers(int count, SeededRandom& random) {
    struct Region {
        std::string name;
        std::string tag;
        Words firstOctets;
    };
    static const std::vector<Region> regions = {
        {"Europe", "EU", {"5", "31", "46", "78", "85", "89", "91", "185", "188", "193"}},
        {"North America", "NA", {"23", "45", "64", "66", "104", "142", "162", "192", "198", "207"}},
        {"South America", "SA", {"138", "143", "168", "177", "179", "181", "186", "189", "200", "201"}},
        {"Asia", "AS", {"27", "36", "43", "49", "58", "101", "103", "110", "118", "202"}},
        {"Oceania", "OC", {"1", "14", "27", "49", "101", "103", "110", "120", "139", "203"}},
        {"Russia", "RU", {"5", "31", "37", "46", "62", "77", "78", "87", "95", "178"}},
    };
    static const Words names = {"Drift Night",  "Endurance League", "Touge Runners", "Sunday Cup",
                                "Clean Racing", "Hotlap Club",      "Rookie Lobby",  "GT Championship",
                                "Rally Cross",  "Street Legends",   "Time Attack",   "Open Practice",
                                "Nordic Chill", "Midnight Club",    "Pro Series",    "Karting Fun"};
    static const Words ports = {"9600", "9601", "9602", "9615", "8081", "27015", "27016", "30000"};

    std::vector<DemoServer> servers;
    std::set<std::string> titles;
    std::set<std::string> ids;
    while (static_cast<int>(servers.size()) < count) {
        const auto& region = random.pick(regions);
        auto title = "[" + region.tag + "] " + random.pick(names) + " #" + std::to_string(random.range(1, 9));
        auto ip = random.pick(region.firstOctets) + "." + std::to_string(random.range(1, 254)) + "." +
                  std::to_string(random.range(0, 255)) + "." + std::to_string(random.range(2, 254));
        if (random.chance(0.6)) ip += ":" + random.pick(ports);
        std::string id;
        for (char c : ip) {
            if (c != '.' && c != ':') id.push_back(c);
        }
        if (!titles.insert(title).second || !ids.insert(id).second) continue;
        servers.push_back({title, region.name, ip});
    }
    return servers;
}

}  // namespace democatalog
