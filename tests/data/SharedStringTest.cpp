// SharedString: value semantics, texts shared within one document's block, lifetime across
// threads.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/SharedString.h"

namespace velmora {
namespace {

const std::string kLong = "a text longer than the inline capacity of a SharedString";

TEST(SharedString, IsAValue) {
    for (const std::string& text : {std::string(), std::string("short"), kLong}) {
        SharedString original(text);
        SharedString copy = original;
        EXPECT_EQ(copy, original);
        EXPECT_EQ(copy.view(), text);
        copy = "changed";
        EXPECT_EQ(original, text);  // replacing a copy leaves the original alone
        SharedString moved = std::move(original);
        EXPECT_EQ(moved, text);
        original = moved;  // a moved-from string may be assigned again
        EXPECT_EQ(original, text);
    }
}

TEST(SharedString, ComparesConvertsAndPrints) {
    const SharedString text(kLong);
    EXPECT_EQ(text, kLong);
    EXPECT_EQ(text, kLong.c_str());
    EXPECT_EQ(text, std::string_view(kLong));
    EXPECT_NE(text, "other");
    EXPECT_LT(SharedString("a"), SharedString("b"));
    EXPECT_LT(SharedString("a"), "b");
    const std::string asString = text;
    const std::string_view asView = text;
    EXPECT_EQ(asString, kLong);
    EXPECT_EQ(asView, kLong);
    EXPECT_EQ("<" + text + ">", "<" + kLong + ">");
    std::ostringstream out;
    out << text;
    EXPECT_EQ(out.str(), kLong);
    EXPECT_EQ(text.substr(2, 4), "text");
    EXPECT_EQ(text.substr(2), kLong.substr(2));
    EXPECT_EQ(std::hash<SharedString>()(text), std::hash<std::string_view>()(kLong));
}

// Texts of one buffer share its block; the block outlives the buffer for as long as any text,
// on any thread, refers to it.
TEST(SharedString, BufferTextsOutliveTheBufferAcrossThreads) {
    std::vector<SharedString> texts;
    {
        SharedString::Buffer buffer(5 * kLong.size());
        for (int i = 0; i < 10; ++i) texts.push_back(buffer.append(i % 2 ? kLong : std::string("tiny")));
        EXPECT_EQ(texts[1].data() + kLong.size(), texts[3].data());  // one block, in order
        EXPECT_THROW(buffer.append(kLong), std::length_error);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([copies = texts] {  // copies on this thread; the originals stay behind
            for (int round = 0; round < 1000; ++round) {
                std::vector<SharedString> more(copies.begin(), copies.end());
                for (std::size_t i = 0; i < more.size(); ++i)
                    if (more[i] != (i % 2 ? kLong : std::string("tiny"))) std::abort();
            }
        });
    texts.clear();  // the threads hold the last references
    for (auto& thread : threads) thread.join();
}

TEST(SharedString, DecodedRecordsKeepTheirTextsAfterTheDocumentIsGone) {
    std::vector<MainStruct> kept;
    {
        std::string document = R"({"mods":{"mods":[{"8lvy5owh":"folder/a-long-image-name.png","yx5g":")" + kLong +
                               R"(","4mks":"d\u00e9j\u00e0 \"vu\"","o9aeciejrt":"f.zip","Last added":true}]}})";
        auto result = decodeItems(EnhancementDetailScreenTypeEnum::mops, document);
        ASSERT_TRUE(result.ok()) << result.error().description();
        kept = {result.value()[0]};
        document.assign(document.size(), 'x');
    }
    MainStruct copy = kept[0];
    kept.clear();
    EXPECT_EQ(copy.id, "folder/a-long-image-name");
    EXPECT_EQ(copy.image, "folder/a-long-image-name.png");
    EXPECT_EQ(copy.title, kLong);
    EXPECT_EQ(copy.description, "d\xC3\xA9j\xC3\xA0 \"vu\"");
    EXPECT_EQ(copy.file, "f.zip");
}

}  // namespace
}  // namespace velmora
