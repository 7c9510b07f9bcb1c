// The share sheet: what each action does on the desktop and the completed flag it reports.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/kit/ActivityViewController.h"
#include "platform/ui/kit/Pasteboard.h"
#include "platform/ui/kit/Window.h"
#include "tests/support/TemporaryFolder.h"

using namespace platform;

namespace {

// Each test gets a temporary folder containing tmp/track.zip, which holds "archive". Downloads
// point at the folder's Downloads directory, and a key window shows a plain base controller to
// present from.
struct ShareFixture : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        std::filesystem::create_directories(dir / "tmp");
        file = dir / "tmp" / "track.zip";
        std::ofstream(file) << "archive";
        // The final 1 overwrites any value already in the environment, so saves land in the
        // temporary folder.
        setenv("XDG_DOWNLOAD_DIR", (dir / "Downloads").c_str(), 1);
        window = View::make<Window>(Device::phone());
        base = std::make_shared<ViewController>();
        window->setRootViewController(base);
        window->makeKeyAndVisible();
    }
    // Restores the default opener and clears the download directory, so a test that changes either
    // cannot affect the next one.
    void TearDown() override {
        unsetenv("XDG_DOWNLOAD_DIR");
        ActivityViewController::setOpenCommand({"xdg-open"});
    }
    // Presents a sheet, runs `act` on it and lets the dismissal finish.
    std::pair<std::optional<ActivityType>, std::optional<bool>> share(void (ActivityViewController::*act)()) {
        auto sheet = std::make_shared<ActivityViewController>(std::vector<std::filesystem::path>{file});
        std::pair<std::optional<ActivityType>, std::optional<bool>> got;
        // The handler captures `got` by reference. This works because the sheet is fully
        // dismissed, and has therefore reported, before share() returns.
        sheet->completionWithItemsHandler = [&](std::optional<ActivityType> type, bool completed) {
            got = {type, completed};
        };
        base->present(sheet, true);
        // Lets the presentation animation finish before the action runs.
        RunLoop::main().advance(seconds(0.5));
        ((*sheet).*act)();
        // The completion handler must wait for the dismissal; an empty `got.second` shows it has
        // not run yet.
        EXPECT_FALSE(got.second) << "reported before the sheet went away";
        RunLoop::main().advance(seconds(0.5));
        EXPECT_EQ(base->presentedViewController(), nullptr);
        return got;
    }
    testsupport::TemporaryFolder folder_{"share"};
    const std::filesystem::path dir = folder_.path();
    std::filesystem::path file;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> base;
};

// Cancelling reports completed == false and no activity type.
TEST_F(ShareFixture, CancelCompletesWithoutActivity) {
    auto [type, completed] = share(&ActivityViewController::cancel);
    EXPECT_EQ(completed, false);
    EXPECT_FALSE(type);
}

// The existing Downloads/track.zip keeps "older" while the new copy goes to "track (1).zip".
// Copying once more picks the next free number, "(2)".
TEST_F(ShareFixture, SaveToDownloadsNeverOverwrites) {
    std::filesystem::create_directories(dir / "Downloads");
    std::ofstream(dir / "Downloads" / "track.zip") << "older";
    auto [type, completed] = share(&ActivityViewController::performSaveToDownloads);
    EXPECT_EQ(completed, true);
    EXPECT_EQ(type, ActivityViewController::saveToDownloads);
    std::ifstream older(dir / "Downloads" / "track.zip"), copy(dir / "Downloads" / "track (1).zip");
    std::string a, b;
    older >> a;
    copy >> b;
    EXPECT_EQ(a, "older");
    EXPECT_EQ(b, "archive");
    EXPECT_EQ(ActivityViewController::copyWithoutOverwriting(file, dir / "Downloads"),
              dir / "Downloads" / "track (2).zip");
}

// The general pasteboard receives the shared file's path as plain text.
TEST_F(ShareFixture, CopyPathPutsThePathOnThePasteboard) {
    auto [type, completed] = share(&ActivityViewController::performCopyPath);
    EXPECT_EQ(completed, true);
    EXPECT_EQ(type, ActivityViewController::copyPath);
    EXPECT_EQ(Pasteboard::general().string(), file.string());
}

TEST_F(ShareFixture, OpenStartsTheOpenerWithTheFileAsItsArgument) {
    // The opener gets the path as one argument, untouched by any shell: "touch --" makes a
    // file of exactly that name, and nothing named "pwned" appears.
    file = dir / "a b;$(touch pwned).zip";
    // The opener becomes `touch --`, so a successful open creates the file. The "--" stops touch
    // from reading the path as options.
    ActivityViewController::setOpenCommand({"touch", "--"});
    auto [type, completed] = share(&ActivityViewController::performOpen);
    EXPECT_EQ(completed, true);
    EXPECT_EQ(type, ActivityViewController::openInDefaultApplication);
    // The opener runs on its own; give it a generous moment.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    // An opener that cannot be started yields completed == false and no type, like a cancel.
    ActivityViewController::setOpenCommand({"/nonexistent/opener"});
    auto [type2, completed2] = share(&ActivityViewController::performOpen);
    EXPECT_EQ(completed2, false);
    EXPECT_FALSE(type2);
}

}  // namespace
