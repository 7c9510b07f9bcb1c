#pragma once
// Catalog item records: plain values. MainStruct carries the members every item shares, in
// declaration order; the four record types are MainStruct values of one category each.
// Copies are independent: texts are immutable SharedStrings (those of one decoded document
// share one block) and preview bytes an immutable shared buffer (platform::Data), so building
// and copying a record is cheap and changing a copy's member never touches the original.
#include <optional>

#include "app/data/SharedString.h"
#include "platform/foundation/Data.h"

namespace velmora {

struct MainStruct {
    SharedString id;     // `image` without its last path extension
    SharedString image;  // preview image file name in the category's folder
    SharedString title;
    SharedString description;
    SharedString file;  // add-on archive file name in the category's folder
    bool isLastAdded = false;
    std::optional<bool> isFavorite;           // absent: not a favourite
    std::optional<platform::Data> imageData;  // absent until the preview was downloaded

    friend bool operator==(const MainStruct&, const MainStruct&) = default;
};

// The record types of the four categories (mods, cars, tracks, maps). They add nothing to
// MainStruct; lists that cross between subsystems are std::vector<MainStruct> together with the
// category they belong to, which says the concrete type.
struct Mopss : MainStruct {
    Mopss() = default;
    explicit Mopss(MainStruct base) : MainStruct(std::move(base)) {}
};
struct NewCar : MainStruct {
    NewCar() = default;
    explicit NewCar(MainStruct base) : MainStruct(std::move(base)) {}
};
struct EnTYTrack : MainStruct {
    EnTYTrack() = default;
    explicit EnTYTrack(MainStruct base) : MainStruct(std::move(base)) {}
};
struct GeographicalInformationDiagramEnt : MainStruct {
    GeographicalInformationDiagramEnt() = default;
    explicit GeographicalInformationDiagramEnt(MainStruct base) : MainStruct(std::move(base)) {}
};

}  // namespace velmora
