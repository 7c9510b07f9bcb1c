#pragma once
// The five content documents and their key sets. Each document is an object whose outer member
// holds an object whose inner member holds the array of element objects; member names are the
// wire format, matched exactly and case-sensitively.
#include <string_view>
#include <vector>

#include "app/data/MainStruct.h"
#include "app/data/ServerENT.h"

namespace velmora {

// Member names of an item object. "Last added", "isFavorite" and "imageData" are the same in
// every category.
struct ItemKeySet {
    std::string_view image;
    std::string_view title;
    std::string_view description;
    std::string_view file;
    static constexpr std::string_view isLastAdded = "Last added";
    static constexpr std::string_view isFavorite = "isFavorite";
    static constexpr std::string_view imageData = "imageData";
};

inline constexpr ItemKeySet MopssesCodingCustomKeys{"8lvy5owh", "yx5g", "4mks", "o9aeciejrt"};
inline constexpr ItemKeySet NewCarableCodinkKey{"m50eh", "_vst", "ggyev", "8v6q"};
inline constexpr ItemKeySet TracksKeyForDecodable{"_pptnl8", "0gqda8k8j", "i_pj63s-wj", "qkd3gs"};
inline constexpr ItemKeySet CodingMapsCustomKey{"57qv", "-ge_4l", "utgcs6", "qvno6a"};

struct ServerEntityKeys {
    static constexpr std::string_view title = "iolh";
    static constexpr std::string_view region = "ij39bf";
    static constexpr std::string_view ip = "jluyvx9v";
};

struct Mops {
    std::vector<Mopss> mods;
};
struct MopsJSON {
    Mops mods;
};

struct Cars {
    std::vector<NewCar> cars;
};
struct CarsJSON {
    Cars mods;
};  // the cars document's outer member is "mods"

struct DEntityOFTracks {
    std::vector<EnTYTrack> tracks;
};
struct TracksJSON {
    DEntityOFTracks tracks;
};

struct BufferGeoDiagrams {
    std::vector<GeographicalInformationDiagramEnt> maps;
};
struct GeographicalInformationDiagramMainJson {
    BufferGeoDiagrams maps;
};

struct Servers {
    std::vector<ServerENT> servers;
};
struct ServerJSON {
    Servers characters;
};

}  // namespace velmora
