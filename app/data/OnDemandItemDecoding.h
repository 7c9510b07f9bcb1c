#pragma once
// Internal to the content document decoder: the one-pass item decoder that serves well-formed
// documents, and what it shares with the full decoder. Other callers are the tests and
// benchmarks that hold the two decoders side by side.
//
// decodeItemsOnDemand walks the document once without building a tree. It vouches only for
// documents it accepts: every value of the text is read and checked (an unknown member's too),
// and the records are exactly those the full decoder would produce. Anything else (invalid JSON,
// a failing member, a repeated document member, deep nesting) makes it answer false, and the
// caller decodes the bytes again with the full decoder, which says what failed and where.
#include <cstddef>
#include <string_view>
#include <vector>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/ContentDocuments.h"

namespace velmora {

struct DocumentShape {
    const char* typeName;
    std::string_view outer;
    std::string_view inner;
};

// Length of the id derived from `image`: `image` without its last path extension.
std::size_t itemIdLength(std::string_view image);

// Any thread; keeps a parser per thread. On false `out` holds no records.
template <class Record>
bool decodeItemsOnDemand(std::string_view bytes, const DocumentShape& shape, const ItemKeySet& keys,
                         std::vector<Record>& out);

// The full decoder alone (a tree of the whole document first), for comparison in tests.
DecodeResult<std::vector<MainStruct>> decodeItemsWithFullParse(EnhancementDetailScreenTypeEnum category,
                                                               std::string_view bytes);

}  // namespace velmora
