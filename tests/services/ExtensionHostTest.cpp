/*
 * Exercises a host that runs a notification service extension under a time limit, the bundled
 * orvessa program that rewrites JSON requests piped to it, and the property list reader. The host
 * tests run on the run loop's virtual clock and record each delivery as "identifier:title" through
 * record(). SlowExtension keeps the handler it is given, so each test decides when, or whether,
 * the extension delivers. The program tests write request files, run the program through the shell
 * with run(), and compare its standard output and exit status. Its standard error is either
 * discarded or captured to a file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "notify/NotificationService.h"
#include "platform/services/ExtensionHost.h"
#include "platform/services/PropertyList.h"
#include "tests/support/TemporaryFolder.h"

using namespace platform;

namespace {

// An extension that keeps the handler and delivers only when told to, or at expiry.
class SlowExtension : public NotificationServiceExtension {
public:
    // Counts expiry calls, so a test can show that expiry fires once and never after a delivery.
    int expired = 0;
    ContentHandler handler;
    std::shared_ptr<const NotificationContent> content;
    bool deliverOnExpiry = true;
    // Only stores the handler and the content, so nothing is delivered until the test calls the
    // handler or the time limit runs out.
    void didReceiveNotificationRequest(const NotificationRequest& r, ContentHandler h) override {
        handler = std::move(h);
        content = r.content();
    }
    // When deliverOnExpiry is set, delivers a copy of the stored content retitled "late", so a
    // test can tell the extension's own delivery apart from the host's fallback to the original
    // content.
    void serviceExtensionTimeWillExpire() override {
        ++expired;
        if (deliverOnExpiry) {
            auto copy = std::make_shared<MutableNotificationContent>(*content);
            copy->setTitle("late");
            handler(copy);
        }
    }
};

// Splices id and title into the JSON text without escaping and dereferences the parse result
// unchecked, so callers pass plain text that makes a valid request.
NotificationRequest request(const std::string& id, const std::string& title) {
    return *NotificationRequest::parse(R"({"identifier":")" + id + R"(","title":")" + title + R"("})");
}

class ExtensionHostTest : public ::testing::Test {
protected:
    // With the virtual clock, time moves only through advance(), so timer checks land at exact
    // instants. TearDown restores the real clock for later tests.
    void SetUp() override { RunLoop::main().useVirtualClock(); }
    void TearDown() override { RunLoop::main().useRealClock(); }
    std::vector<std::string> delivered;
    // The callback captures this, so the fixture must outlive the host that calls it. Each
    // delivery appends identifier and title, e.g. "a:Lap record".
    ExtensionHost::Delivery record() {
        return [this](const NotificationRequest& r, const NotificationContent& c) {
            delivered.push_back(r.identifier() + ":" + c.title());
        };
    }
};

// Runs `command` through the shell; its standard output, then "exit=" and its status.
std::string run(const std::string& command) {
    std::string out;
    // Mode "r" captures only standard output. Standard error reaches the test's own stream unless
    // the command redirects it.
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose returns a wait status; WEXITSTATUS takes the exit code from it, so an exit code of 1
    // ends the string with "exit=1".
    int status = ::pclose(p);
    return out + "exit=" + std::to_string(WEXITSTATUS(status));
}

}  // namespace

// The extension never delivers here, so at the 30 s limit the host falls back to the request's own
// content. Only then does it hand the second request to the extension.
TEST_F(ExtensionHostTest, TimeLimitCallsExpiryAndFallsBackToTheOriginalContent) {
    auto ext = std::make_unique<SlowExtension>();
    auto* slow = ext.get();
    slow->deliverOnExpiry = false;
    ExtensionHost host(std::move(ext), seconds(30), record());
    host.receive(request("a", "Lap record"));
    host.receive(request("b", "Second"));

    // At 29.9 s the limit has not been reached, so there is no expiry and no delivery yet.
    RunLoop::main().advance(seconds(29.9));
    EXPECT_EQ(slow->expired, 0);
    EXPECT_TRUE(delivered.empty());
    // Reaching exactly 30 s is enough for the limit to fire.
    RunLoop::main().advance(seconds(0.1));
    EXPECT_EQ(slow->expired, 1);
    EXPECT_EQ(delivered, (std::vector<std::string>{"a:Lap record"})) << "the platform shows the content as it came";

    // The second request starts only now, with a time limit of its own.
    slow->handler(std::make_shared<MutableNotificationContent>(*slow->content));
    // The handler now belongs to request b; the call before this one delivered "b:Second", and
    // this repeated call must add nothing.
    slow->handler(std::make_shared<MutableNotificationContent>(*slow->content));
    EXPECT_EQ(delivered.size(), 2u) << "a handler called twice delivers once";
    // Advancing 60 s, well past b's own 30 s limit, shows that delivery cancels the limit.
    RunLoop::main().advance(seconds(60));
    EXPECT_EQ(slow->expired, 1) << "no expiry after delivery";
    EXPECT_TRUE(host.idle());
}

// deliverOnExpiry keeps its default of true, so the content the extension delivers at expiry is
// used. The original content is not delivered as well, which leaves exactly one entry.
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
    // On failure, why receives the reason, and the assertion prints it.
    auto info = ExtensionInfo::read(bundle + "/Info.plist", &why);
    ASSERT_TRUE(info) << why;
    EXPECT_EQ(info->principalClass, "NotificationService");
    EXPECT_EQ(info->pointIdentifier, ExtensionInfo::kNotificationServicePoint);

    testsupport::TemporaryFolder folder("orvessa");
    const std::string input = (folder / "requests.json").string();
    // The second request is pretty-printed over four lines with an empty title, to show that the
    // program reads objects spanning lines.
    std::ofstream(input)
        << R"({"identifier":"r1","title":"Lap record","body":"1:21.046","badge":2,"userInfo":{"k":"v"}})"
        << "\n{\n  \"identifier\": \"r2\",\n  \"title\": \"\"\n}\n";
    auto out = run(bundle + "/orvessa < " + input);
    // Each request comes out on one line with " [modified]" appended to its title. Absent subtitle
    // and body come out as "", absent userInfo as {}, and badge appears only when the request has
    // one.
    EXPECT_EQ(out,
              "{\"identifier\":\"r1\",\"title\":\"Lap record [modified]\",\"subtitle\":\"\",\"body\":\"1:21.046\","
              "\"badge\":2,\"userInfo\":{\"k\":\"v\"}}\n"
              "{\"identifier\":\"r2\",\"title\":\" [modified]\",\"subtitle\":\"\",\"body\":\"\",\"userInfo\":{}}\n"
              "exit=0");

    // Opening the ofstream truncates the file. Both lines fail (a numeric title, then text that is
    // not JSON), so nothing is printed and the exit status is 1.
    std::ofstream(input) << "{\"title\": 5}\nnot json\n";
    EXPECT_EQ(run(bundle + "/orvessa < " + input + " 2>/dev/null"), "exit=1");
}

// Reads the whole file into a string; a missing file yields "".
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OrvessaProgramTest, ABadRequestIsReportedAndTheNextOnesAreDelivered) {
    const std::string bundle = ORVESSA_BUNDLE_DIR;
    const std::string input = ::testing::TempDir() + "orvessa-bad.json";
    // The 2> redirection rewrites this file on each run, so readFile sees only the latest run's
    // messages.
    const std::string errors = ::testing::TempDir() + "orvessa-bad.err";
    const std::string orvessa = bundle + "/orvessa < " + input + " 2>" + errors;

    // The garbage line is reported with the program path and its line number, and the request
    // after it is still delivered. The exit status is still 1 because one request failed.
    std::ofstream(input) << "garbage\n{\"identifier\":\"b\",\"title\":\"T\"}\n";
    EXPECT_EQ(
        run(orvessa),
        "{\"identifier\":\"b\",\"title\":\"T [modified]\",\"subtitle\":\"\",\"body\":\"\",\"userInfo\":{}}\nexit=1");
    EXPECT_EQ(readFile(errors), bundle +
                                    "/orvessa: request at line 1: not valid JSON on line 1: syntax error while "
                                    "parsing value - invalid literal; last read: 'g'\n");

    {
        std::ofstream out(input);
        // This first object never closes. Its error is found at the next line's opening brace, so
        // none of the 5000 requests after it is lost.
        out << "{\"identifier\":\"broken\",\"title\":\"T\"\n";
        for (int i = 0; i < 5000; ++i) out << "{\"identifier\":\"r" << i << "\"}\n";
    }
    std::string delivered = run(orvessa);
    // 5000 delivered lines give 5000 newlines; the trailing "exit=" text adds none.
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), '\n'), 5000);
    EXPECT_NE(delivered.find("{\"identifier\":\"r0\","), std::string::npos);
    EXPECT_NE(delivered.find("{\"identifier\":\"r4999\","), std::string::npos);

    // A user info nested 50,000 levels deep is refused, not followed down.
    {
        std::ofstream out(input);
        // The user info opens 50,000 objects, past the 512-level limit. The request is reported,
        // and the "after" request on the next line is still delivered.
        out << "{\"identifier\":\"deep\",\"userInfo\":";
        for (int i = 0; i < 50000; ++i) out << "{\"a\":";
        out << 1 << std::string(50000, '}') << "}\n{\"identifier\":\"after\"}\n";
    }
    EXPECT_EQ(
        run(orvessa),
        "{\"identifier\":\"after\",\"title\":\" [modified]\",\"subtitle\":\"\",\"body\":\"\",\"userInfo\":{}}\nexit=1");
    EXPECT_EQ(readFile(errors), bundle + "/orvessa: request at line 1: nested more than 512 levels deep\n");
}

// Numbers keep their written form (1e2, a 23-digit integer, 0.10, 1.0E-1). Members outside the
// fixed set are written after userInfo in their input order.
TEST(OrvessaProgramTest, UnmodelledMembersAndNumbersPassThroughUnchanged) {
    const std::string bundle = ORVESSA_BUNDLE_DIR;
    const std::string input = ::testing::TempDir() + "orvessa-members.json";
    std::ofstream(input) << "{\n  \"identifier\": \"m\",\n  \"title\": \"Pit\",\n  \"badge\": 1e2,\n"
                            "  \"threadIdentifier\": \"race-7\",\n  \"categoryIdentifier\": \"LAP\",\n"
                            "  \"userInfo\": {\n    \"lap\": 12345678901234567890123,\n    \"gap\": 0.10\n  },\n"
                            "  \"relevanceScore\": 1.0E-1\n}\n";
    EXPECT_EQ(run(bundle + "/orvessa < " + input),
              "{\"identifier\":\"m\",\"title\":\"Pit [modified]\",\"subtitle\":\"\",\"body\":\"\",\"badge\":1e2,"
              "\"userInfo\":{\"lap\":12345678901234567890123,\"gap\":0.10},\"threadIdentifier\":\"race-7\","
              "\"categoryIdentifier\":\"LAP\",\"relevanceScore\":1.0E-1}\nexit=0");
}

// string, integer, true and false, array and real map to JSON string, integer, boolean, array and
// number.
TEST(PropertyListTest, ReadsTypesAndRejectsBrokenLists) {
    auto plist = parsePropertyList(R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>s</key><string>x</string><key>i</key><integer>42</integer><key>t</key><true/>
        <key>a</key><array><real>1.5</real><false/></array></dict></plist>)");
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->dump(), R"({"s":"x","i":42,"t":true,"a":[1.5,false]})");
    std::string why;
    // A key with no value after it is refused, and the reason mentions "no value".
    EXPECT_FALSE(parsePropertyList("<plist><dict><key>k</key></dict></plist>", &why));
    EXPECT_NE(why.find("no value"), std::string::npos);
    EXPECT_FALSE(parsePropertyList("<plist><dict>", &why));
    EXPECT_FALSE(parsePropertyList("<plist><integer>1e30</integer></plist>", &why)) << "not read through a double";
    // -9007199254740993 lies beyond the range a double holds exactly (2^53 = 9007199254740992), so
    // an exact dump shows the integer was read without a double.
    EXPECT_EQ(parsePropertyList("<plist><integer>-9007199254740993</integer></plist>")->dump(), "-9007199254740993");
}
