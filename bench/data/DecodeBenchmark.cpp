// Decoding a 10,000-item content document against a bare simdjson parse of the same bytes.
#include <optional>

#include <simdjson.h>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/OnDemandItemDecoding.h"
#include "BenchSupport.h"

using namespace velmora;

int main() {
    const std::string document = bench::modsDocument(bench::kItems);
    std::printf("document: %d items, %zu bytes\n", bench::kItems, document.size());
    constexpr int kRuns = 100;

    // Run in turns so that both meet the same machine load. The records of one run are freed
    // before the next, outside the timing: the bare parse keeps its tree in the parser too.
    simdjson::dom::parser parser;
    std::size_t parsedElements = 0;
    std::optional<DecodeResult<std::vector<MainStruct>>> decoded;
    bench::Pair best = bench::bestOfAlternating(
        kRuns, [&] { decoded.emplace(decodeItems(EnhancementDetailScreenTypeEnum::mops, document)); },
        [&] {
            simdjson::dom::element root;
            if (parser.parse(document.data(), document.size()).get(root)) std::abort();
            parsedElements += root.type() == simdjson::dom::element_type::OBJECT;
        },
        [&] { decoded.reset(); });
    const double decode = best.ours, bare = best.theirs;
    auto result = decodeItems(EnhancementDetailScreenTypeEnum::mops, document);
    if (!result.ok()) std::abort();
    const std::size_t decodedItems = result.value().size();
    if (decodedItems != static_cast<std::size_t>(bench::kItems) || parsedElements == 0) return 2;

    // What building the records costs after the parse: the 10,000 records with their texts put
    // into one block per document, from ready-made views (no JSON work at all).
    std::vector<std::string_view> texts;
    auto kept = decodeItems(EnhancementDetailScreenTypeEnum::mops, document);
    for (const MainStruct& item : kept.value())
        for (const SharedString* text : {&item.image, &item.title, &item.description, &item.file})
            texts.push_back(*text);
    double recordsOnly = bench::bestMilliseconds(kRuns, [&] {
        SharedString::Buffer buffer(document.size());
        std::vector<MainStruct> records;
        records.reserve(bench::kItems);
        for (std::size_t i = 0; i < texts.size(); i += 4) {
            MainStruct& item = records.emplace_back();
            item.image = buffer.append(texts[i]);
            item.id = item.image.substr(0, item.image.size() - 4);
            item.title = buffer.append(texts[i + 1]);
            item.description = buffer.append(texts[i + 2]);
            item.file = buffer.append(texts[i + 3]);
        }
    });

    // And each one back to back on its own (each keeps its memory warm for itself).
    const double decodeAlone = bench::bestMilliseconds(
        kRuns, [&] { decoded.emplace(decodeItems(EnhancementDetailScreenTypeEnum::mops, document)); },
        [&] { decoded.reset(); });
    const double bareAlone = bench::bestMilliseconds(kRuns, [&] {
        simdjson::dom::element root;
        if (parser.parse(document.data(), document.size()).get(root)) std::abort();
    });

    // Documents the one-pass walk declines (those that fail, or repeat a document member) are
    // decoded again from a full tree; its cost, for reference.
    double fullParse = bench::bestMilliseconds(
        kRuns / 4, [&] { decoded.emplace(decodeItemsWithFullParse(EnhancementDetailScreenTypeEnum::mops, document)); },
        [&] { decoded.reset(); });

    bool ok = bench::report("decodeItems, in turns", decode, "simdjson DOM parse", bare, 2.0);
    ok = bench::report("decodeItems, back to back", decodeAlone, "simdjson DOM parse", bareAlone, 2.0) && ok;
    std::printf("%-34s %9.3f ms   (%.2f of the bare parse: the records alone, no JSON)\n",
                "building 10,000 records only", recordsOnly, recordsOnly / bare);
    std::printf("%-34s %9.3f ms   (%.2f of the bare parse: the full-tree decoder, for declined documents)\n",
                "decoding from a full tree", fullParse, fullParse / bare);
    return ok ? 0 : 1;
}
