#include <gtest/gtest.h>

#include <vector>

#include "notify/NotificationService.h"

using namespace platform;

namespace {

NotificationRequest request(const char* json) {
    auto r = NotificationRequest::fromJson(OrderedJson::parse(json));
    EXPECT_TRUE(r);
    return *r;
}

struct Deliveries {
    std::vector<std::shared_ptr<const NotificationContent>> contents;
    ContentHandler handler() {
        return [this](std::shared_ptr<const NotificationContent> c) { contents.push_back(std::move(c)); };
    }
};

}  // namespace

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
    const char* json = R"({"identifier": "n1", "title": "Lap record", "subtitle": "Monza", "body": "1:21.046",
        "sound": {"critical": 1, "name": "horn.caf", "volume": 0.5}, "badge": 3,
        "userInfo": {"zeta": [1, {"b": null}], "alpha": "x", "track": {"id": 7}}})";
    auto req = request(json);
    orvessa::NotificationService service;
    Deliveries d;
    service.didReceiveNotificationRequest(req, d.handler());
    ASSERT_EQ(d.contents.size(), 1u);
    auto out = d.contents[0]->toJson();
    auto in = req.content->toJson();
    EXPECT_EQ(out["title"], "Lap record [modified]");
    out.erase("title");
    in.erase("title");
    EXPECT_EQ(out.dump(), in.dump()) << "member order of the user info is kept too";
    EXPECT_EQ(req.content->title(), "Lap record") << "the request's own content is not changed";
}

TEST(NotificationServiceTest, ExpiryDeliversTheSameModifiedContentAgainAndNothingBeforeARequest) {
    orvessa::NotificationService service;
    Deliveries d;
    service.serviceExtensionTimeWillExpire();
    EXPECT_TRUE(d.contents.empty());

    service.didReceiveNotificationRequest(request(R"({"title": "Pit stop"})"), d.handler());
    service.serviceExtensionTimeWillExpire();
    ASSERT_EQ(d.contents.size(), 2u);
    EXPECT_EQ(d.contents[1], d.contents[0]);
    EXPECT_EQ(d.contents[1]->title(), "Pit stop [modified]") << "the marker is not appended twice";
}
