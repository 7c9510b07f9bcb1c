#pragma once
// ActivityViewController: the share sheet for files. On the desktop it is a sheet of our own
// listing the shared files with three actions and Cancel:
//   "Save to Downloads"  copies each file into the Downloads folder ($XDG_DOWNLOAD_DIR, else
//                        ~/Downloads), never over an existing file ("name (1).ext", ...);
//   "Open"               opens each file with the desktop's default application (xdg-open,
//                        started directly with its argument list, never through a shell);
//   "Copy Path"          puts the files' paths on the general pasteboard.
// The sheet dismisses itself; then completionWithItemsHandler gets the action's type and
// completed = true, or no type and completed = false after Cancel (or a failed action).
// Present it with present(); on tablet screens present it over the full screen.
// Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/kit/ViewController.h"

namespace platform {

class Button;
class Label;

using ActivityType = std::string;

class ActivityViewController : public ViewController {
public:
    static inline const ActivityType saveToDownloads = "saveToDownloads";
    static inline const ActivityType openInDefaultApplication = "openInDefaultApplication";
    static inline const ActivityType copyPath = "copyPath";

    using CompletionHandler = std::function<void(std::optional<ActivityType> activityType, bool completed)>;

    // Activity items are file URLs (paths). Application activities are not supported here.
    explicit ActivityViewController(std::vector<std::filesystem::path> activityItems);

    const std::vector<std::filesystem::path>& activityItems() const { return items_; }
    CompletionHandler completionWithItemsHandler;

    // The Downloads folder for the current environment.
    static std::filesystem::path downloadsDirectory();
    // Copies `file` into `directory` under its own name or the first free "name (n).ext";
    // returns the new path, or nothing when it failed (logged).
    static std::optional<std::filesystem::path> copyWithoutOverwriting(const std::filesystem::path& file,
                                                                       const std::filesystem::path& directory);
    // The program that opens files (argument list; the file is appended). Tests point it elsewhere.
    static void setOpenCommand(std::vector<std::string> command);
    static const std::vector<std::string>& openCommand();

    // The sheet's actions, as its buttons run them.
    void performSaveToDownloads();
    void performOpen();
    void performCopyPath();
    void cancel();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void finish(std::optional<ActivityType> type, bool completed);
    std::shared_ptr<Button> makeAction(const std::string& title, const std::string& id,
                                       void (ActivityViewController::*action)());

    std::vector<std::filesystem::path> items_;
    std::shared_ptr<View> dimming_;
    std::shared_ptr<View> sheet_;
    std::shared_ptr<Label> fileLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    bool finished_ = false;
};

}  // namespace platform
