// Content document decoding: the member rules, id derivation and whole-document rejection.
#include <gtest/gtest.h>

#include <string>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/JsonNumbers.h"
#include "app/data/OnDemandItemDecoding.h"
#include "platform/foundation/Base64.h"

namespace velmora {
namespace {

using Category = EnhancementDetailScreenTypeEnum;
using Kind = DecodingError::Kind;

// A mods item with every required member; `extra` is spliced in before the closing brace.
std::string modItem(std::string image = "a.png", std::string extra = "") {
    // Builds one mods item as a JSON object. The given image goes under "8lvy5owh", followed by a
    // fixed title, description and file, with "Last added" set to true. `extra` comes right after
    // "Last added", so it must begin with a comma.
    return R"({"8lvy5owh":")" + image + R"(","yx5g":"Title","4mks":"Desc","o9aeciejrt":"a.zip","Last added":true)" +
           extra + "}";
}
// Wraps the given elements in {"mods":{"mods":[...]}}. The elements must already be
// comma-separated, and an empty string gives an empty array.
std::string modsDocument(const std::string& items) { return R"({"mods":{"mods":[)" + items + "]}}"; }

// One document case. `name` becomes the gtest parameter name, so it must be unique and valid as
// one. `kind` and `pathPart` are checked only when `accepted` is false. The default empty
// `pathPart` matches any coding path, because `find("")` returns 0.
struct Case {
    const char* name;
    Category category;
    std::string json;
    bool accepted;
    Kind kind = Kind::dataCorrupted;  // when rejected
    const char* pathPart = "";        // when rejected: part of the coding path
};

// The decoder answers as the full-tree decoder does: the same records, or the same error.
void expectSameAsFullTree(Category category, const std::string& json) {
    // Decodes the text both ways. The two results must agree on success, and then either the
    // records or the error descriptions must be equal.
    auto result = decodeItems(category, json);
    auto reference = decodeItemsWithFullParse(category, json);
    // When the two sides disagree, this prints the error of the side that failed. If the reference
    // succeeded, the error printed is the decoder's own.
    ASSERT_EQ(result.ok(), reference.ok())
        << (reference.ok() ? result.error().description() : reference.error().description());
    if (result.ok())
        EXPECT_EQ(result.value(), reference.value());
    else
        EXPECT_EQ(result.error().description(), reference.error().description());
}

class DocumentRules : public testing::TestWithParam<Case> {};

// Each case first checks acceptance, then the error kind, then that `pathPart` occurs somewhere in
// the coding path. Every case, accepted or not, must also agree with the full-tree decoder.
TEST_P(DocumentRules, AcceptsOrRejectsAsTheRulesSay) {
    const Case& c = GetParam();
    auto result = decodeItems(c.category, c.json);
    ASSERT_EQ(result.ok(), c.accepted) << (result.ok() ? std::string("accepted") : result.error().description());
    if (!c.accepted) {
        EXPECT_EQ(result.error().kind, c.kind) << result.error().description();
        EXPECT_NE(result.error().codingPath.find(c.pathPart), std::string::npos) << result.error().description();
    }
    expectSameAsFullTree(c.category, c.json);
}

// Items for the other categories use their own member names and set "Last added" to false. Used
// with the wrong category, as in ModsItemWithTrackKeys, they lack "8lvy5owh" and are rejected.
const std::string carItem = R"({"m50eh":"c.png","_vst":"T","ggyev":"D","8v6q":"c.zip","Last added":false})";
const std::string trackItem =
    R"({"_pptnl8":"t.png","0gqda8k8j":"T","i_pj63s-wj":"D","qkd3gs":"t.zip","Last added":false})";
const std::string mapItem = R"({"57qv":"m.png","-ge_4l":"T","utgcs6":"D","qvno6a":"m.zip","Last added":false})";

// A UTF-8 byte order mark is accepted, and the UTF-16 case is built with an explicit length of 6
// so that its NUL bytes stay in the string. Cars are read from "cars" under the outer "mods", not
// under "cars". FirstFailingMemberReported reports the missing "8lvy5owh" rather than the wrongly
// typed "yx5g" or "Last added". Numbers too large for any integer or double are ignored where
// nothing reads them, and are a typeMismatch in a required member. A misspelt number such as "1."
// still makes the whole document dataCorrupted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentRules,
    testing::Values(
        Case{"ModsComplete", Category::mops, modsDocument(modItem()), true},
        Case{"EmptyInnerArray", Category::mops, modsDocument(""), true},
        Case{"ByteOrderMark", Category::mops, "\xEF\xBB\xBF" + modsDocument(modItem()), true},
        Case{"Utf16Text", Category::mops, std::string("\xFF\xFE{\0}\0", 6), false, Kind::dataCorrupted, ""},
        Case{"UnknownMembersIgnored", Category::mops,
             R"({"x":1,"mods":{"y":[],"mods":[)" + modItem("a.png", R"(,"zz":null)") + "]}}", true},
        Case{"CarsUnderMods", Category::cars, R"({"mods":{"cars":[)" + carItem + "]}}", true},
        Case{"CarsUnderCarsRejected", Category::cars, R"({"cars":{"cars":[)" + carItem + "]}}", false,
             Kind::keyNotFound, "mods"},
        Case{"Tracks", Category::tracks, R"({"tracks":{"tracks":[)" + trackItem + "]}}", true},
        Case{"Maps", Category::сartographic, R"({"maps":{"maps":[)" + mapItem + "]}}", true},
        Case{"ModsItemWithTrackKeys", Category::mops, modsDocument(modItem() + "," + trackItem), false,
             Kind::keyNotFound, "mods.mods[1][\"8lvy5owh\"]"},
        Case{"MissingLastAdded", Category::mops,
             modsDocument(R"({"8lvy5owh":"a.png","yx5g":"T","4mks":"D","o9aeciejrt":"f"})"), false, Kind::keyNotFound,
             "[\"Last added\"]"},
        Case{"LastAddedInOtherCase", Category::mops,
             modsDocument(R"({"8lvy5owh":"a.png","yx5g":"T","4mks":"D","o9aeciejrt":"f","last added":true})"), false,
             Kind::keyNotFound, "Last added"},
        Case{"NullTitle", Category::mops,
             modsDocument(R"({"8lvy5owh":"a.png","yx5g":null,"4mks":"D","o9aeciejrt":"f","Last added":true})"), false,
             Kind::valueNotFound, "yx5g"},
        Case{"NumberTitle", Category::mops,
             modsDocument(R"({"8lvy5owh":"a.png","yx5g":5,"4mks":"D","o9aeciejrt":"f","Last added":true})"), false,
             Kind::typeMismatch, "yx5g"},
        Case{"NumberLastAdded", Category::mops,
             modsDocument(R"({"8lvy5owh":"a.png","yx5g":"T","4mks":"D","o9aeciejrt":"f","Last added":1})"), false,
             Kind::typeMismatch, "Last added"},
        Case{"FirstFailingMemberReported", Category::mops, modsDocument(R"({"yx5g":1,"Last added":"x"})"), false,
             Kind::keyNotFound, "8lvy5owh"},
        Case{"ElementNotObject", Category::mops, modsDocument(modItem() + ",[]"), false, Kind::typeMismatch,
             "mods.mods[1]"},
        Case{"InnerNotArray", Category::mops, R"({"mods":{"mods":{}}})", false, Kind::typeMismatch, "mods.mods"},
        Case{"OuterNull", Category::mops, R"({"mods":null})", false, Kind::valueNotFound, "mods"},
        Case{"TopLevelArray", Category::mops, "[]", false, Kind::typeMismatch, ""},
        Case{"NotJson", Category::mops, "{\"mods\":", false, Kind::dataCorrupted, ""},
        Case{"NotUtf8", Category::mops, modsDocument(modItem("\xff\xfe.png")), false, Kind::dataCorrupted, ""},
        Case{"OptionalsOfWrongTypeIgnored", Category::mops,
             modsDocument(modItem("a.png", R"(,"isFavorite":"yes","imageData":12)")), true},
        Case{"BadBase64Ignored", Category::mops, modsDocument(modItem("a.png", R"(,"imageData":"%%%")")), true},
        // Numbers of any magnitude, wherever nothing reads them; the required members still
        // want their own types.
        Case{"OutOfRangeNumbersIgnored", Category::mops,
             R"({"n":1e400,"mods":{"n":-9223372036854775809,"mods":[)" +
                 modItem("a.png", R"(,"x":[18446744073709551616,-9223372036854775809,1e400,-1E+400,1e-400,-0],)"
                                  R"("isFavorite":18446744073709551616,"imageData":-1e400)") +
                 "]}}",
             true},
        Case{"OutOfRangeTitle", Category::mops,
             modsDocument(R"({"8lvy5owh":"a.png","yx5g":1e400,"4mks":"D","o9aeciejrt":"f","Last added":true})"), false,
             Kind::typeMismatch, "yx5g"},
        Case{
            "OutOfRangeLastAdded", Category::cars,
            R"({"mods":{"cars":[{"m50eh":"c.png","_vst":"T","ggyev":"D","8v6q":"c.zip","Last added":18446744073709551616}]}})",
            false, Kind::typeMismatch, "Last added"},
        Case{"OutOfRangeList", Category::tracks, R"({"tracks":{"tracks":-9223372036854775809}})", false,
             Kind::typeMismatch, "tracks.tracks"},
        Case{"MisspeltNumberBesideAHugeOne", Category::mops, modsDocument(modItem("a.png", R"(,"x":[1e400,1.])")),
             false, Kind::dataCorrupted, ""}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Texts that a one-pass walk over the raw text could get wrong: escapes, spacing, repeated
// members, what hides inside unknown members, and what follows the document.
TEST(DocumentDecoding, AgreesWithTheFullTreeOnAwkwardTexts) {
    // `deep` is 300 nested empty arrays, used as the value of an unknown member.
    const std::string item = modItem();
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const std::string texts[] = {
        modsDocument(modItem(R"(d\/a\u00e9.png)")),                  // escaped image
        modsDocument(modItem("a.png", R"(,"yx5g":"T\"i\\tle\n")")),  // escapes, repeat
        modsDocument(R"({"\u0038lvy5owh":"e.png","yx5g":"T","4mks":"D","o9aeciejrt":"f","Last\u0020added":true})"),
        modsDocument(
            R"({"8lvy5owh":"a.png","8lvy5owh":"b.jpg","yx5g":"T","4mks":"D","o9aeciejrt":"f","Last added":true})"),
        modsDocument(R"({"8lvy5owh":"a.png","yx5g":1,"yx5g":"T","4mks":"D","o9aeciejrt":"f","Last added":true})"),
        modsDocument(R"({"8lvy5owh":"a.png","yx5g":"T","yx5g":1,"4mks":"D","o9aeciejrt":"f","Last added":true})"),
        modsDocument(modItem("a.png", R"(,"Last added":false,"isFavorite":true,"isFavorite":"no")")),
        modsDocument(modItem("a.png", R"(,"imageData":"QUJD","imageData":null)")),
        " \n\t{ \"mods\" : { \"mods\" : [ " + modItem() + " ,\n " + modItem("b.png") + " ] } }\n ",
        R"({"mods":{"mods":[)" + item + R"(]},"mods":{"mods":[]}})",  // repeated outer member
        R"({"mods":{"mods":[)" + item + R"(],"mods":[]}})",           // repeated inner member
        R"({"mods":{"mods":[)" + item + R"(]}} {})",                  // trailing document
        R"({"mods":{"mods":[)" + item + R"(]}} x)",
        modsDocument(modItem("a.png", R"(,"x":{"a":[1,2.5e3,-0,true,null,"s\u0041"],"b":{}})")),
        modsDocument(modItem("a.png", R"(,"x":[tru])")),  // bad atoms in unknown members
        modsDocument(modItem("a.png", R"(,"x":nul)")),
        modsDocument(modItem("a.png", R"(,"x":01)")),
        modsDocument(modItem("a.png", R"(,"x":1e999)")),
        modsDocument(modItem("a.png", R"(,"x":123456789012345678901234567890)")),
        modsDocument(modItem("a.png", R"(,"x":"\x")")),
        modsDocument(modItem("a.png", R"(,"x\q":1)")),
        modsDocument(modItem("a.png", R"(,"x":)" + deep)),
        modsDocument(modItem("a.png", R"(,"x":[1,])")),
        modsDocument(item + "," + item),  // one id twice
        modsDocument(item + ","),
        modsDocument(std::string(R"({"8lvy5owh":"a.png","yx5g":"T)") + std::string(1, '\x01') +
                     R"(","4mks":"D","o9aeciejrt":"f","Last added":true})"),
        R"({"mods":{"mods":[)" + item,
    };
    for (const std::string& text : texts) {
        // The trace keeps only the first 200 characters, because the nested-array text runs past
        // 600.
        SCOPED_TRACE(text.substr(0, 200));
        expectSameAsFullTree(Category::mops, text);
    }
}

// The one-pass walk takes well-formed documents itself, however they are spelled, and leaves
// failing ones to the full-tree decoder (which then says what failed).
TEST(DocumentDecoding, OnePassWalkTakesWellFormedDocuments) {
    // The shape names the type "MopsJSON" with outer and inner members both "mods".
    // `decodeItemsOnDemand` returns whether the walk took the document. When it returns false, no
    // records may be left in `items`.
    const DocumentShape shape{"MopsJSON", "mods", "mods"};
    const struct {
        std::string json;
        bool taken;
    } cases[] = {
        {modsDocument(modItem() + "," + modItem("b.png")), true},
        {modsDocument(modItem(R"(d\/a\u00e9.png)", R"(,"yx5g":"T\"i\\tle\n")")), true},
        {modsDocument(R"({"\u0038lvy5owh":"e.png","yx5g":"T","4mks":"D","o9aeciejrt":"f","Last\u0020added":true})"),
         true},
        {" {\n \"mods\" : { \"mods\" : [ " + modItem() + " ] } }\n", true},
        {modsDocument(modItem("a.png", R"(,"x":{"a":[1,-0,true,null,"s"]},"isFavorite":true,"imageData":"QUJD")")),
         true},
        {modsDocument(modItem("a.png", R"(,"x":[tru])")), false},
        {modsDocument(modItem("a.png", R"(,"yx5g":5)")), false},
        {R"({"mods":{"mods":[]}} x)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<MainStruct> items;
        EXPECT_EQ(decodeItemsOnDemand(c.json, shape, MopssesCodingCustomKeys, items), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(items.empty());
        }
    }
}

// The three items test optional members. The first has a real flag and Base64 image data, decoded
// to the four original bytes. The second has a flag given as a string and invalid Base64, and both
// come out absent. The third has a null flag, which is also absent. Ids drop only the last
// extension: "dir/a.b.png" gives "dir/a.b", and "noext" stays as it is.
TEST(DocumentDecoding, OptionalMembersAndDerivedIds) {
    std::string png = platform::base64Encode(std::string_view("\x89PNG"));
    auto result = decodeItems(
        Category::mops, modsDocument(modItem("dir/a.b.png", R"(,"isFavorite":true,"imageData":")" + png + "\"") + "," +
                                     modItem("noext", R"(,"isFavorite":"true","imageData":"*")") + "," +
                                     modItem("a.jpg", R"(,"isFavorite":null)")));
    ASSERT_TRUE(result.ok()) << result.error().description();
    const auto& items = result.value();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, "dir/a.b");
    EXPECT_EQ(items[0].isFavorite, std::optional<bool>(true));
    ASSERT_TRUE(items[0].imageData);
    EXPECT_EQ(items[0].imageData->view(), "\x89PNG");
    EXPECT_EQ(items[0].title, "Title");
    EXPECT_EQ(items[0].description, "Desc");
    EXPECT_EQ(items[0].file, "a.zip");
    EXPECT_TRUE(items[0].isLastAdded);
    EXPECT_EQ(items[1].id, "noext");
    EXPECT_FALSE(items[1].isFavorite);
    EXPECT_FALSE(items[1].imageData);
    // Two images that differ only in their extension give one id (the store keeps one object).
    EXPECT_EQ(items[2].id, "a");
    EXPECT_FALSE(items[2].isFavorite);
}

TEST(DocumentDecoding, ItemIdAndServerIdRules) {
    EXPECT_EQ(itemIdFromImage("car.png"), "car");
    EXPECT_EQ(itemIdFromImage("car.tar.gz"), "car.tar");
    EXPECT_EQ(itemIdFromImage("car"), "car");
    EXPECT_EQ(itemIdFromImage("v1.2/car"), "v1.2/car");  // the dot is not in the final component
    EXPECT_EQ(serverIdFromIp("192.168.0.1:27015"), "1921680127015");
    EXPECT_EQ(serverIdFromIp("::1:80"), "180");
    EXPECT_EQ(serverIdFromIp("localhost"), "localhost");
}

TEST(DocumentDecoding, ServersDocument) {
    auto ok = decodeServers(
        R"({"characters":{"servers":[{"iolh":"Alpha","ij39bf":"EU","jluyvx9v":"10.0.0.1:9600","x":1}]}})");
    ASSERT_TRUE(ok.ok()) << ok.error().description();
    EXPECT_EQ(ok.value(), (std::vector<ServerENT>{{"100019600", "Alpha", "EU", "10.0.0.1:9600"}}));

    auto missingIp = decodeServers(
        R"({"characters":{"servers":[{"iolh":"A","ij39bf":"EU","jluyvx9v":"1.1.1.1"},{"iolh":"B","ij39bf":"EU"}]}})");
    ASSERT_FALSE(missingIp.ok());
    EXPECT_EQ(missingIp.error().kind, Kind::keyNotFound);
    EXPECT_EQ(missingIp.error().codingPath, "characters.servers[1][\"jluyvx9v\"]");
    // Error descriptions follow the pattern: document type name, kind, "at" and the coding path,
    // then the message. The missing ip is in the second element, hence the index [1].
    EXPECT_EQ(missingIp.error().description(),
              "ServerJSON: keyNotFound at characters.servers[1][\"jluyvx9v\"]: no value for the required member "
              "\"jluyvx9v\"");

    EXPECT_FALSE(decodeServers(R"({"servers":{"servers":[]}})").ok());

    // Huge numbers are ignored in the unread members "n" and "x". In "iolh", which must be a
    // string, a huge number is a typeMismatch and is reported as a number, not as corrupt data.
    auto huge = decodeServers(
        R"({"characters":{"n":1e400,"servers":[{"iolh":"A","ij39bf":"EU","jluyvx9v":"1.1.1.1","x":18446744073709551616}]}})");
    ASSERT_TRUE(huge.ok()) << huge.error().description();
    EXPECT_EQ(huge.value().size(), 1u);
    auto hugeTitle =
        decodeServers(R"({"characters":{"servers":[{"iolh":-9223372036854775809,"ij39bf":"EU","jluyvx9v":"1"}]}})");
    ASSERT_FALSE(hugeTitle.ok());
    EXPECT_EQ(hugeTitle.error().description(),
              "ServerJSON: typeMismatch at characters.servers[0][\"iolh\"]: expected a string, found a number");
}

// `isJsonNumber` follows the JSON grammar and places no limit on magnitude. It rejects leading
// zeros, a leading plus, a point or exponent without digits, and trailing whitespace.
// `withNumbersAsZero` replaces each valid number outside strings with 0, and leaves strings,
// including one with an escaped quote, and invalid tokens such as "01" as they were.
TEST(DocumentDecoding, JsonNumberSpelling) {
    for (const char* good : {"0", "-0", "7", "-12", "1.5", "1e400", "1E+2", "2e-9", "18446744073709551616", "0.0e0"})
        EXPECT_TRUE(isJsonNumber(good)) << good;
    for (const char* bad : {"", "-", "01", "1.", ".5", "+1", "1e", "1e+", "1.e3", "--1", "1x", "0x10", "1 "})
        EXPECT_FALSE(isJsonNumber(bad)) << bad;
    EXPECT_EQ(withNumbersAsZero(R"({"a\"1e400":[1e400,-9223372036854775809,01,"2"],"b":true})"),
              R"({"a\"1e400":[0,0,01,"2"],"b":true})");
    // Here the only number-like text is inside a string, so nothing is replaced and the function
    // returns nullopt.
    EXPECT_EQ(withNumbersAsZero(R"({"a":"1e400"})"), std::nullopt);
}

// The typed decoders return the whole document structure, so the lists are reached as `mods.cars`
// or `maps.maps`. Ids are still derived, as "c" from "c.png". Map items fail the tracks decoder
// because their member names differ.
TEST(DocumentDecoding, TypedDocumentsCarryTheirLists) {
    auto cars = decodeCarsJSON(R"({"mods":{"cars":[)" + carItem + "]}}");
    ASSERT_TRUE(cars.ok());
    ASSERT_EQ(cars.value().mods.cars.size(), 1u);
    EXPECT_EQ(cars.value().mods.cars[0].id, "c");
    auto maps = decodeGeographicalInformationDiagramMainJson(R"({"maps":{"maps":[)" + mapItem + "," + mapItem + "]}}");
    ASSERT_TRUE(maps.ok());
    EXPECT_EQ(maps.value().maps.maps.size(), 2u);
    EXPECT_FALSE(decodeTracksJSON(R"({"tracks":{"tracks":[)" + mapItem + "]}}").ok());
    EXPECT_TRUE(decodeMopsJSON(modsDocument(modItem())).ok());
    EXPECT_TRUE(decodeServerJSON(R"({"characters":{"servers":[]}})").ok());
}

}  // namespace
}  // namespace velmora
