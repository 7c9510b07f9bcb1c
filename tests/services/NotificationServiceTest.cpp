/*
 * Tests orvessa::NotificationService, which appends " [modified]" to a request's title and passes
 * the new content to the content handler, along with NotificationRequest parsing and deliveryJson.
 * Deliveries stores each content passed to its handler, so tests can count deliveries and compare
 * the shared pointers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "notify/NotificationService.h"

using namespace platform;

namespace {

NotificationRequest request(const char* json) {
    std::string why;
    // A parse failure is reported with its reason, but *r is still read, so callers pass only
    // valid requests.
    auto r = NotificationRequest::parse(json, &why);
    EXPECT_TRUE(r) << why;
    return *r;
}

struct Deliveries {
    std::vector<std::shared_ptr<const NotificationContent>> contents;
    ContentHandler handler() {
        // The handler captures this, so the Deliveries object must outlive any call to it.
        return [this](std::shared_ptr<const NotificationContent> c) { contents.push_back(std::move(c)); };
    }
};

}  // namespace

// A missing title is treated as empty, giving " [modified]".
TEST(NotificationServiceTest, AppendsTheMarkerToTheTitle) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"title": "Lap record"})", "Lap record [modified]"},
        {R"({"title": ""})", " [modified]"},
        {R"({"body": "no title at all"})", " [modified]"},
        {R"({"title": "Круг \"рекорд\" 🏁"})", "Круг \"рекорд\" 🏁 [modified]"},
    };
    for (auto [json, expected] : cases) {
        orvessa::NotificationService service;
        Deliveries d;
        service.didReceiveNotificationRequest(request(json), d.handler());
        ASSERT_EQ(d.contents.size(), 1u) << json;
        EXPECT_EQ(d.contents[0]->title(), expected);
    }
}

TEST(NotificationServiceTest, EverythingButTheTitlePassesThroughUnchanged) {
    const char* json =
        R"({"identifier": "n\u0031", "title": "Lap record", "subtitle": "Monza", "body": "1:21.046\u00e9",
        "sound": {"critical": 1, "name": "horn.caf", "volume": 0.50}, "badge": 1e2,
        "threadIdentifier": "race-7", "categoryIdentifier": "LAP",
        "userInfo": {"zeta": [1, {"b": null}], "alpha": "x", "big": 123456789012345678901234567890, "track": {"id": -0}},
        "targetContentIdentifier": null, "interruptionLevel": 2.50})";
    auto req = request(json);
    orvessa::NotificationService service;
    Deliveries d;
    service.didReceiveNotificationRequest(req, d.handler());
    ASSERT_EQ(d.contents.size(), 1u);
    // deliveryJson writes the modified title over the request's own members. Every other value,
    // escapes and number spelling included, is kept as written, and nulls are kept.
    EXPECT_EQ(
        req.deliveryJson(*d.contents[0]),
        R"({"identifier":"n\u0031","title":"Lap record [modified]","subtitle":"Monza","body":"1:21.046\u00e9",)"
        R"("sound":{"critical":1,"name":"horn.caf","volume":0.50},"badge":1e2,)"
        R"("userInfo":{"zeta":[1,{"b":null}],"alpha":"x","big":123456789012345678901234567890,"track":{"id":-0}},)"
        R"("threadIdentifier":"race-7","categoryIdentifier":"LAP","targetContentIdentifier":null,"interruptionLevel":2.50})");
    EXPECT_EQ(req.identifier(), "n1");
    EXPECT_EQ(d.contents[0]->body(), "1:21.046é");
    EXPECT_EQ(req.content()->title(), "Lap record") << "the request's own content is not changed";
}

// A member of the wrong type is refused with a reason, a null identifier included, and so is a
// top-level array.
TEST(NotificationServiceTest, RequestsWithMembersOfTheWrongTypeAreRefused) {
    const char* cases[] = {
        R"({"identifier": 5})", R"({"identifier": null})", R"({"title": 5})",     R"({"body": ["x"]})",
        R"({"badge": "3"})",    R"({"userInfo": [1]})",    R"([{"title": "x"}])",
    };
    for (const char* json : cases) {
        std::string why;
        EXPECT_FALSE(NotificationRequest::parse(json, &why)) << json;
        EXPECT_FALSE(why.empty()) << json;
    }
}

TEST(NotificationServiceTest, ExpiryDeliversTheSameModifiedContentAgainAndNothingBeforeARequest) {
    orvessa::NotificationService service;
    Deliveries d;
    // Expiry before any request has no content and no handler, so nothing is delivered.
    service.serviceExtensionTimeWillExpire();
    EXPECT_TRUE(d.contents.empty());

    service.didReceiveNotificationRequest(request(R"({"title": "Pit stop"})"), d.handler());
    service.serviceExtensionTimeWillExpire();
    ASSERT_EQ(d.contents.size(), 2u);
    // Expiry delivers the same shared content again instead of building a second copy.
    EXPECT_EQ(d.contents[1], d.contents[0]);
    EXPECT_EQ(d.contents[1]->title(), "Pit stop [modified]") << "the marker is not appended twice";
}
