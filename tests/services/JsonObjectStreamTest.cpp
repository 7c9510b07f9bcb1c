/*
 * Tests JsonObjectStream, which cuts text into successive top-level JSON objects. Each Item
 * carries its starting line and either an error or its members, each member a name plus the
 * compact JSON text of its value. parseJsonObject handles a single object. readAll drains a stream
 * into strings, and expectItems checks them, matching fault messages by prefix so they can carry
 * extra detail. Every stream case is read with chunk sizes of 1, 7 and 65536 bytes, so the result
 * cannot depend on where a read splits the input. The limits on depth and size, recovery after a
 * bad object, and the total bytes scanned are checked too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/JsonObjectStream.h"

using namespace platform;

namespace {

// Each item as "LINE: name=json name=json" for an object, "LINE! error" for a fault.
std::vector<std::string> readAll(JsonObjectStream& stream) {
    std::vector<std::string> out;
    // next() returns an empty optional once the input is used up, which ends the loop.
    while (auto item = stream.next()) {
        std::string text = std::to_string(item->line) + (item->ok() ? ":" : "! " + item->error);
        for (const auto& member : item->members) text += " " + member.name + "=" + member.json;
        out.push_back(text);
    }
    return out;
}

// Faults are compared up to the length of the expected text, objects in full.
void expectItems(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                 const std::string& context) {
    ASSERT_EQ(actual.size(), expected.size()) << context << "\n" << ::testing::PrintToString(actual);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // An expected string is a fault if it has '!' and its first ':' comes later. "1! not a
        // JSON object" has no ':', and npos compares greater, so it is a fault. "2: b=1" has no
        // '!', so it is not.
        const bool fault = expected[i].find('!') != std::string::npos && expected[i].find(':') > expected[i].find('!');
        EXPECT_EQ(fault ? actual[i].substr(0, expected[i].size()) : actual[i], expected[i]) << context << " item " << i;
    }
}

std::string repeat(const std::string& part, std::size_t times) {
    std::string out;
    // Reserving once avoids regrowth for the large inputs built below, which run to 50,000
    // repeats.
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

}  // namespace

TEST(JsonObjectStreamTest, ReadsOneObjectAtATimeAndResumesAfterABadOne) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> expected;
    };
    // The cases show each error reported at the item's first line with the line where it was
    // found. A CRLF counts as one line break. Several values on a line are read one by one. Text
    // trailing an object spoils the rest of that line. A member named twice keeps both entries in
    // order.
    const Case cases[] = {
        {"lines, several on a line, pretty-printed, CRLF and blank lines",
         "{\"a\":1}\n{\"b\":2} {\"c\":3}{\"d\":4}\r\n\n{\n  \"e\": [\n    1,\n    2\n  ],\n  \"f\": {}\n}\n",
         {"1: a=1", "2: b=2", "2: c=3", "2: d=4", "4: e=[1,2] f={}"}},
        {"a garbage line",
         "garbage\n{\"identifier\":\"b\",\"title\":\"T\"}\n",
         {"1! not valid JSON on line 1: syntax error while parsing value - invalid literal; last read: 'g'",
          "2: identifier=\"b\" title=\"T\""}},
        {"an unclosed request before a one-line one",
         "{\n  \"identifier\": \"a\",\n  \"title\": \"T\"\n{\"identifier\":\"b\"}\n",
         {"1! not valid JSON on line 4: syntax error while parsing object - unexpected '{'", "4: identifier=\"b\""}},
        {"a bad value inside a pretty-printed request, its remaining lines skipped",
         "{\n \"title\": oops,\n \"body\": \"x\"\n}\n{\"identifier\":\"c\"}\n",
         {"1! not valid JSON on line 2: syntax error while parsing value - invalid literal", "5: identifier=\"c\""}},
        {"a line break inside a string",
         "{\"a\":\"b\n{\"identifier\":\"e\"}\n",
         {"1! not valid JSON on line 1: syntax error while parsing value - invalid string: control character",
          "2: identifier=\"e\""}},
        {"values that are not objects, each refused on its own",
         "[{\"a\":1}]\n\"x\" 42{\"ok\":true} -1.5e3\n",
         {"1! not a JSON object", "2! not a JSON object", "2! not a JSON object", "2: ok=true",
          "2! not a JSON object"}},
        {"text after an object on its line",
         "{\"a\":1} trailing {\"b\":2}\n{\"c\":3}\n",
         {"1: a=1", "1! not valid JSON on line 1", "2: c=3"}},
        {"invalid UTF-8 in a string",
         "{\"a\":\"\xC3\x28\"}\n{\"b\":1}\n",
         {"1! not valid JSON on line 1: syntax error while parsing value - invalid string: ill-formed UTF-8",
          "2: b=1"}},
        {"input that ends inside a request",
         "{\"a\":1}\n{\n  \"b\": [1,\n",
         {"1: a=1", "2! not valid JSON on line 3: syntax error while parsing value - unexpected end of input"}},
        {"a member named twice", "{\"a\":1,\"b\":2,\"a\":{\"x\":3}}", {"1: a=1 b=2 a={\"x\":3}"}},
        {"only whitespace", " \n\t\r\n", {}},
    };
    for (const auto& c : cases) {
        // 1 << 16 is 65536 bytes, enough to read every case here in a single chunk.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
            // {} selects the default limits, which hold the 512-level depth seen in the next
            // tests.
            auto stream = JsonObjectStream::fromText(c.input, {}, chunk);
            expectItems(readAll(stream), c.expected, std::string(c.name) + ", chunks of " + std::to_string(chunk));
        }
    }
}

// Numbers and strings keep their written tokens, escapes included. Only whitespace outside strings
// is dropped.
TEST(JsonObjectStreamTest, ValuesKeepTheirTokensByteForByte) {
    const std::pair<const char*, const char*> cases[] = {
        {"1e2", "1e2"},
        {"-0", "-0"},
        {"1.50E+3", "1.50E+3"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"-9223372036854775809", "-9223372036854775809"},
        {R"("\u00e9\n\"x\" \/")", R"("\u00e9\n\"x\" \/")"},
        {"\"Круг 🏁\"", "\"Круг 🏁\""},
        {"[ 1 , { \"a b\" : null } ,\n  [ true , false ] ]", R"([1,{"a b":null},[true,false]])"},
        {"{\n  \"z\": 1e-7,\n  \"a\": \"  spaced  \"\n}", R"({"z":1e-7,"a":"  spaced  "})"},
    };
    for (auto [value, expected] : cases) {
        // The value sits between newline and spaces and is followed by another member, so its end
        // is found at a delimiter and not at the end of the text.
        auto object = parseJsonObject(std::string("{\"v\" :\n ") + value + " , \"next\":0}");
        ASSERT_TRUE(object.ok()) << value << ": " << object.error;
        ASSERT_EQ(object.members.size(), 2u) << value;
        EXPECT_EQ(object.members[0].json, expected);
        EXPECT_EQ(object.members[1].json, "0");
    }
    EXPECT_EQ(parseJsonObject("{\"v\":1e2}").members.at(0).json, "1e2") << "a number that ends the object";
    EXPECT_EQ(parseJsonObject("{\"\\u0074itle\":1}").members.at(0).name, "title") << "names are unescaped";
    // parseJsonObject takes exactly one value; a second object is an error even if both are valid.
    EXPECT_EQ(parseJsonObject("{} {}").error, "more than one JSON value");
}

TEST(JsonObjectStreamTest, RefusesObjectsBeyondTheLimitsAndReadsOnAfterThem) {
    // nested(1) is "{}" and nested(2) is {"a":{}}, so depth counts every brace level.
    auto nested = [](std::size_t depth) {  // an object of `depth` levels, the outermost included
        return repeat("{\"a\":", depth - 1) + "{}" + repeat("}", depth - 1);
    };
    {
        auto stream = JsonObjectStream::fromText(nested(512) + "\n" + nested(513) + "\n{\"b\":1}\n");
        // Depth 512 is accepted and 513 refused. The member a of nested(512) is nested(511).
        expectItems(readAll(stream), {"1: a=" + nested(511), "2! nested more than 512 levels deep", "3: b=1"}, "depth");
    }
    {
        // 50,000 levels on one line, and pretty-printed one level per line.
        std::string input = "{\"userInfo\":" + repeat("[", 50000) + repeat("]", 50000) + "}\n{\"b\":1}\n";
        input += repeat("{\n\"a\":", 50000) + "1" + repeat("\n}", 50000) + "\n{\"c\":1}\n";
        auto stream = JsonObjectStream::fromText(input);
        auto items = readAll(stream);
        ASSERT_GE(items.size(), 3u);
        EXPECT_EQ(items[0], "1! nested more than 512 levels deep");
        EXPECT_EQ(items[1], "2: b=1");
        EXPECT_EQ(items.back(), "100004: c=1");
        // The number of faults in the pretty-printed part is not fixed, but every one must be the
        // depth fault.
        for (std::size_t i = 2; i + 1 < items.size(); ++i)
            EXPECT_NE(items[i].find("nested more than"), std::string::npos);
    }
    {
        JsonObjectStream::Limits small;
        small.maxBytes = 64;
        const std::string big = "{\"a\":\"" + std::string(100, 'x') + "\"}";
        auto stream = JsonObjectStream::fromText(big + "\n" + big + " {\"c\":1}\n{\"b\":1}\n", small, 16);
        expectItems(readAll(stream), {"1! larger than 64 bytes", "2! larger than 64 bytes", "3: b=1"}, "size");
    }
}

TEST(JsonObjectStreamTest, LargeRequestsAreReadInOnePass) {
    // A request pretty-printed over 12,000 lines, one with 150,000 members on one line, then a
    // run of unclosed requests, each of which is found broken on the line after it.
    std::string input = "{\n  \"identifier\": \"pretty\",\n  \"userInfo\": {\n";
    for (int i = 0; i < 12000; ++i) input += "    \"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
    input += "    \"last\": 1\n  }\n}\n{";
    for (int i = 0; i < 150000; ++i) input += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    input += "\"last\":true}\n";
    input += repeat("{\"a\":1\n", 5000) + "{\"end\":1}\n";

    auto stream = JsonObjectStream::fromText(input);
    // The first object has two members, identifier and userInfo, whose 12,000 entries are
    // compacted onto one value.
    auto pretty = stream.next();
    ASSERT_TRUE(pretty && pretty->ok()) << (pretty ? pretty->error : "nothing");
    ASSERT_EQ(pretty->members.size(), 2u);
    EXPECT_EQ(pretty->members[1].json.substr(0, 16), "{\"k0\":0,\"k1\":1,\"");
    EXPECT_TRUE(pretty->members[1].json.ends_with(",\"k11999\":11999,\"last\":1}"));
    auto wide = stream.next();
    ASSERT_TRUE(wide && wide->ok()) << (wide ? wide->error : "nothing");
    // 150,000 numbered members plus "last".
    ASSERT_EQ(wide->members.size(), 150001u);
    EXPECT_EQ(wide->members[149999].name + "=" + wide->members[149999].json, "k149999=149999");
    int faults = 0;
    std::optional<JsonObjectStream::Item> item;
    while ((item = stream.next()) && !item->ok()) ++faults;
    EXPECT_EQ(faults, 5000);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->members.at(0).name, "end");
    // Each byte may be scanned twice at most, so resuming after 5000 faults does not rescan the
    // input again and again.
    EXPECT_LE(stream.bytesScanned(), 2 * input.size()) << "no byte is parsed more than twice";
}
