// The tracking prompt as a person answers it, through a UI flow on the headless host: each
// answer's log lines, the advertising identifier, the answer kept for the installation, and
// the attribution SDK's conversion value.
#include <regex>

#include "platform/foundation/Log.h"
#include "platform/host/FlowRunner.h"
#include "platform/tracking/AdvertisingIdentifierManager.h"
#include "platform/tracking/TrackingManager.h"
#include "tests/notifications/PushTestApp.h"

using namespace platform;
using namespace pushtests;

namespace {

class TrackingPromptFlow : public PushFixture {
protected:
    // Builds its own delegate with tracking requested instead of calling launch, then runs a
    // script: launch, wait 2.5 s so the 2.0 s request has run, check both prompt buttons, tap the
    // choice, check the prompt is gone; the choice goes inside the quotes of the tapOn step.
    FlowResult runFlow(const std::string& choice) {
        delegate = std::make_shared<TestAppDelegate>();
        delegate->requestsTracking = true;
        AppDefinition app{"push-test", [this] { return delegate; }, [] { return std::make_shared<PlainScene>(); }};
        FlowOptions options;
        options.outputDirectory = dir.path() / "flow";
        return FlowRunner(host, app, options)
            .run(FlowScript::parse("- launch\n"
                                   "- wait: 2.5\n"
                                   "- assertVisible: \"Allow\"\n"
                                   "- assertVisible: \"Ask App Not to Track\"\n"
                                   "- tapOn: \"" +
                                   choice +
                                   "\"\n"
                                   "- assertNotVisible: \"Ask App Not to Track\"\n"));
    }
    // Lines the tracking answer logged, in order (the answer runs on the platform's queue).
    std::vector<std::string> answerLines(const LogCapture& log) {
        // Waits in real time for the first answer line, then gives the host 0.1 s more for the
        // lines that follow it.
        waitFor([&] {
            for (const auto& line : log.lines())
                if (line == "Authorized" || line == "Denied") return true;
            return false;
        });
        host.runFor(0.1);
        std::vector<std::string> lines;
        bool on = false;
        // An upper-case identifier in UUID version 4 form, as logged on a line of its own.
        static const std::regex identifier("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
        for (const auto& line : log.lines()) {
            // Lines before the first answer are skipped; from then on only answers, UserAccess
            // lines and bare identifiers are kept, so Allow gives three lines: the answer, the
            // UserAccess line with the identifier, and the identifier alone.
            on = on || line == "Authorized" || line == "Denied";
            if (on && (line == "Authorized" || line == "Denied" || line.rfind("UserAccess", 0) == 0 ||
                       std::regex_match(line, identifier)))
                lines.push_back(line);
        }
        return lines;
    }
    // The same polling as kindsRecorded in the services tests, but keeps whole events of one kind.
    std::vector<nlohmann::json> attributionEvents(const std::string& kind, size_t atLeast) {
        std::vector<nlohmann::json> found;
        waitFor([&] {
            found.clear();
            auto reply = pushservice::PublisherClient({"127.0.0.1", service->port()}, kSecret).events(kAppToken);
            for (auto& e : nlohmann::json::parse(reply.body, nullptr, false).value("events", nlohmann::json::array()))
                if (e["kind"] == kind) found.push_back(e);
            if (found.size() < atLeast) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return found.size() >= atLeast;
        });
        return found;
    }
};

TEST_F(TrackingPromptFlow, AllowLogsTheIdentifierAndReportsTheConversionValue) {
    // With the ask option the status starts undecided, so the flow's prompt appears.
    TrackingManager::applyHostOption(TrackingManager::HostOption::ask);
    LogCapture log;
    auto result = runFlow("Allow");
    ASSERT_TRUE(result.passed) << result.message;

    auto lines = answerLines(log);
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    const std::string id = AdvertisingIdentifierManager::shared().advertisingIdentifier();
    EXPECT_NE(id, AdvertisingIdentifierManager::kZero);
    EXPECT_EQ(lines, (std::vector<std::string>{"Authorized", "UserAccess Succesful. IDFA:  " + id, id}));
    EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), TrackingAuthorizationStatus::authorized);

    auto conversions = attributionEvents("conversion", 1);
    ASSERT_EQ(conversions.size(), 1u);
    // The Allow answer leads to one conversion event whose value is 3.
    EXPECT_EQ(conversions[0]["value"], 3);
    EXPECT_EQ(attributionEvents("install", 1).size(), 1u);

    // The installation keeps the answer: a later request answers at once, without a prompt,
    // and the identifier stays the same.
    log.clear();
    // The answer is kept, so this request goes straight to the answer lines; answerPrompt
    // returning false shows no prompt was waiting.
    velmora::requestTrackingAuthorization();
    EXPECT_EQ(answerLines(log), (std::vector<std::string>{"Authorized", "UserAccess Succesful. IDFA:  " + id, id}));
    EXPECT_FALSE(TrackingManager::answerPrompt(true)) << "no prompt is shown for a known answer";
}

TEST_F(TrackingPromptFlow, AskNotToTrackLogsDeniedOnly) {
    TrackingManager::applyHostOption(TrackingManager::HostOption::ask);
    LogCapture log;
    auto result = runFlow("Ask App Not to Track");
    ASSERT_TRUE(result.passed) << result.message;
    EXPECT_EQ(answerLines(log), std::vector<std::string>{"Denied"});
    // Without permission the identifier stays kZero.
    EXPECT_EQ(AdvertisingIdentifierManager::shared().advertisingIdentifier(), AdvertisingIdentifierManager::kZero);
    EXPECT_FALSE(log.contains("UserAccess"));
}

TEST_F(TrackingPromptFlow, HostOptionAnswersWithoutPrompt) {
    struct Case {
        TrackingManager::HostOption option;
        TrackingAuthorizationStatus status;
    } cases[] = {{TrackingManager::HostOption::allow, TrackingAuthorizationStatus::authorized},
                 {TrackingManager::HostOption::deny, TrackingAuthorizationStatus::denied},
                 {TrackingManager::HostOption::ask, TrackingAuthorizationStatus::notDetermined}};
    for (const auto& c : cases) {
        // Each option sets the status at once, with no prompt; ask leaves it not determined.
        TrackingManager::applyHostOption(c.option);
        EXPECT_EQ(TrackingManager::trackingAuthorizationStatus(), c.status);
    }
    // An unknown option name gives nullopt rather than some default.
    EXPECT_EQ(TrackingManager::hostOptionNamed("maybe"), std::nullopt);
}

}  // namespace
