// Fuzzes content document decoding. The first byte chooses the document (mods, cars, tracks,
// maps, servers); the rest is the document text. Accepted documents must obey the id rules, and
// item documents must decode exactly as the full-tree decoder decodes them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/OnDemandItemDecoding.h"

using namespace velmora;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

template <class Records>
void checkItems(const Records& items) {
    for (const auto& item : items) require(item.id == itemIdFromImage(item.image));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int kind = data[0] % 5;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (kind == 4) {
        auto servers = decodeServers(text);
        auto document = decodeServerJSON(text);
        require(servers.ok() == document.ok());
        if (servers.ok()) {
            for (const ServerENT& server : servers.value()) require(server.id == serverIdFromIp(server.ip));
            require(servers.value() == document.value().characters.servers);
        } else {
            require(!servers.error().description().empty());
        }
        return 0;
    }
    const auto category = static_cast<EnhancementDetailScreenTypeEnum>(kind);
    auto items = decodeItems(category, text);
    if (items.ok()) {
        checkItems(items.value());
    } else {
        require(!items.error().description().empty());
    }
    // The one-pass walk must answer exactly as the full-tree decoder.
    auto reference = decodeItemsWithFullParse(category, text);
    require(reference.ok() == items.ok());
    if (items.ok())
        require(reference.value() == items.value());
    else
        require(reference.error().description() == items.error().description());
    switch (category) {
    case EnhancementDetailScreenTypeEnum::mops: {
        auto document = decodeMopsJSON(text);
        require(document.ok() == items.ok());
        if (document.ok()) checkItems(document.value().mods.mods);
        break;
    }
    case EnhancementDetailScreenTypeEnum::cars: require(decodeCarsJSON(text).ok() == items.ok()); break;
    case EnhancementDetailScreenTypeEnum::tracks: require(decodeTracksJSON(text).ok() == items.ok()); break;
    case EnhancementDetailScreenTypeEnum::сartographic:
        require(decodeGeographicalInformationDiagramMainJson(text).ok() == items.ok());
        break;
    }
    return 0;
}
