#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "notify/NotificationService.h"
#include "platform/services/ExtensionHost.h"
#include "platform/services/PropertyList.h"

using namespace platform;

namespace {

// An extension that keeps the handler and delivers only when told to, or at expiry.
class SlowExtension : public NotificationServiceExtension {
public:
    int expired = 0;
    ContentHandler handler;
    std::shared_ptr<const NotificationContent> content;
    bool deliverOnExpiry = true;
    void didReceiveNotificationRequest(const NotificationRequest& r, ContentHandler h) override {
        handler = std::move(h);
        content = r.content;
    }
    void serviceExtensionTimeWillExpire() override {
        ++expired;
        if (deliverOnExpiry) {
            auto copy = std::make_shared<MutableNotificationContent>(*content);
            copy->setTitle("late");
            handler(copy);
        }
    }
};

NotificationRequest request(const std::string& id, const std::string& title) {
    return *NotificationRequest::fromJson(OrderedJson{{"identifier", id}, {"title", title}});
}

class ExtensionHostTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useVirtualClock(); }
    void TearDown() override { RunLoop::main().useRealClock(); }
    std::vector<std::string> delivered;
    ExtensionHost::Delivery record() {
        return [this](const NotificationRequest& r, const NotificationContent& c) {
            delivered.push_back(r.identifier + ":" + c.title());
        };
    }
};

std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = ::pclose(p);
    return out + "exit=" + std::to_string(WEXITSTATUS(status));
}

}  // namespace

TEST_F(ExtensionHostTest, TimeLimitCallsExpiryAndFallsBackToTheOriginalContent) {
    auto ext = std::make_unique<SlowExtension>();
    auto* slow = ext.get();
    slow->deliverOnExpiry = false;
    ExtensionHost host(std::move(ext), seconds(30), record());
    host.receive(request("a", "Lap record"));
    host.receive(request("b", "Second"));

    RunLoop::main().advance(seconds(29.9));
    EXPECT_EQ(slow->expired, 0);
    EXPECT_TRUE(delivered.empty());
    RunLoop::main().advance(seconds(0.1));
    EXPECT_EQ(slow->expired, 1);
    EXPECT_EQ(delivered, (std::vector<std::string>{"a:Lap record"})) << "the platform shows the content as it came";

    // The second request starts only now, with a time limit of its own.
    slow->handler(std::make_shared<MutableNotificationContent>(*slow->content));
    slow->handler(std::make_shared<MutableNotificationContent>(*slow->content));
    EXPECT_EQ(delivered.size(), 2u) << "a handler called twice delivers once";
    RunLoop::main().advance(seconds(60));
    EXPECT_EQ(slow->expired, 1) << "no expiry after delivery";
    EXPECT_TRUE(host.idle());
}

TEST_F(ExtensionHostTest, DeliveryAtExpiryIsTheExtensionsBestAttempt) {
    auto ext = std::make_unique<SlowExtension>();
    ExtensionHost host(std::move(ext), seconds(5), record());
    host.receive(request("a", "Lap record"));
    RunLoop::main().advance(seconds(5));
    EXPECT_EQ(delivered, (std::vector<std::string>{"a:late"}));
}

TEST(OrvessaProgramTest, RewritesPipedRequestsAndNamesItsPrincipalClass) {
    const std::string bundle = ORVESSA_BUNDLE_DIR;
    std::string why;
    auto info = ExtensionInfo::read(bundle + "/Info.plist", &why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->principalClass, "NotificationService");
    EXPECT_EQ(info->pointIdentifier, ExtensionInfo::kNotificationServicePoint);

    const std::string input = ::testing::TempDir() + "orvessa-requests.json";
    std::ofstream(input) << R"({"identifier":"r1","title":"Lap record","body":"1:21.046","badge":2,"userInfo":{"k":"v"}})"
                         << "\n{\n  \"identifier\": \"r2\",\n  \"title\": \"\"\n}\n";
    auto out = run(bundle + "/orvessa < " + input);
    EXPECT_EQ(out,
              "{\"identifier\":\"r1\",\"title\":\"Lap record [modified]\",\"subtitle\":\"\",\"body\":\"1:21.046\","
              "\"badge\":2,\"userInfo\":{\"k\":\"v\"}}\n"
              "{\"identifier\":\"r2\",\"title\":\" [modified]\",\"subtitle\":\"\",\"body\":\"\",\"userInfo\":{}}\n"
              "exit=0");

    std::ofstream(input) << "{\"title\": 5}\nnot json\n";
    EXPECT_EQ(run(bundle + "/orvessa < " + input + " 2>/dev/null"), "exit=1");
}

TEST(PropertyListTest, ReadsTypesAndRejectsBrokenLists) {
    auto plist = parsePropertyList(R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>s</key><string>x</string><key>i</key><integer>42</integer><key>t</key><true/>
        <key>a</key><array><real>1.5</real><false/></array></dict></plist>)");
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->dump(), R"({"s":"x","i":42,"t":true,"a":[1.5,false]})");
    std::string why;
    EXPECT_FALSE(parsePropertyList("<plist><dict><key>k</key></dict></plist>", &why));
    EXPECT_NE(why.find("no value"), std::string::npos);
    EXPECT_FALSE(parsePropertyList("<plist><dict>", &why));
}
