/*
 * Implements the desktop share sheet: a dimmed backdrop, and a sheet with a label of file names
 * and four buttons, each bound to a perform method or cancel. Save copies each item into the
 * downloads folder under a free name, created exclusively. Open spawns the stored open command
 * once per file and reaps each child on a detached thread. Copy Path puts newline-joined paths on
 * the general pasteboard. Every action ends in finish(), which acts only once, dismisses the sheet
 * when it is presented and then calls the completion handler. The open command is process-wide
 * static storage that setOpenCommand replaces for every instance.
 */
#include "platform/ui/kit/ActivityViewController.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/Pasteboard.h"

extern char** environ;

namespace platform {

namespace {
// A function-local static holds the default command from first use, and every controller shares
// it.
std::vector<std::string>& openCommandStorage() {
    static std::vector<std::string> command{"xdg-open"};
    return command;
}

// Starts `argv` without a shell and reaps it on a thread of its own; false when it could not start.
bool spawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // posix_spawnp takes non-const char pointers. They stay valid because argv outlives the call.
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for args[0]. A nonzero result means nothing started, so there is
    // no child to reap.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // Waiting on the child keeps it from lingering as a zombie. Detaching keeps the caller from
    // blocking.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

// Copies bytes into a file that must not exist yet (O_EXCL), so a file that appears meanwhile
// is never overwritten.
bool copyExclusive(const std::filesystem::path& from, const std::filesystem::path& to, bool& exists) {
    // Reset first, so any failure other than a taken name reports exists = false.
    exists = false;
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Only EEXIST tells the caller to try the next name; any other open error stops the
        // search.
        exists = errno == EEXIST;
        return false;
    }
    std::ifstream in(from, std::ios::binary);
    // An unreadable source leaves ok false, skips the loop, and the new empty target is removed
    // below.
    bool ok = static_cast<bool>(in);
    char buffer[65536];
    // The last read is short, and gcount gives the bytes actually read, so the final partial chunk
    // is still written before EOF ends the loop.
    while (ok && in) {
        in.read(buffer, sizeof buffer);
        std::streamsize n = in.gcount();
        const char* p = buffer;
        // write may take fewer bytes than asked, so p and n advance until the chunk is done; a
        // result of 0 or less counts as failure.
        while (n > 0) {
            ssize_t w = ::write(fd, p, static_cast<size_t>(n));
            if (w <= 0) {
                ok = false;
                break;
            }
            p += w;
            n -= w;
        }
    }
    if (::close(fd) != 0) ok = false;
    // A failed copy deletes the partial target, so no truncated file keeps the claimed name.
    if (!ok) std::filesystem::remove(to);
    return ok;
}
}  // namespace

ActivityViewController::ActivityViewController(std::vector<std::filesystem::path> activityItems)
    : items_(std::move(activityItems)) {
    setModalPresentationStyle(ModalPresentationStyle::pageSheet);
}

void ActivityViewController::setOpenCommand(std::vector<std::string> command) {
    openCommandStorage() = std::move(command);
}
const std::vector<std::string>& ActivityViewController::openCommand() { return openCommandStorage(); }

std::filesystem::path ActivityViewController::downloadsDirectory() {
    // A set, non-empty XDG_DOWNLOAD_DIR wins; otherwise HOME/Downloads, or ./Downloads relative to
    // the working directory when HOME is unset or empty.
    if (const char* dir = std::getenv("XDG_DOWNLOAD_DIR"); dir && *dir) return dir;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / "Downloads";
}

std::optional<std::filesystem::path> ActivityViewController::copyWithoutOverwriting(
    const std::filesystem::path& file, const std::filesystem::path& directory) {
    std::error_code ec;
    // The error is ignored here. If the folder cannot be made, the open below fails without EEXIST
    // and the call logs and returns nothing.
    std::filesystem::create_directories(directory, ec);
    std::string stem = file.stem().string(), ext = file.extension().string();
    for (int n = 0; n < 10000; ++n) {
        // For report.pdf the names tried are report.pdf, then "report (1).pdf", "report (2).pdf",
        // and so on; stem and extension split at the last dot.
        std::string name = n == 0 ? file.filename().string() : stem + " (" + std::to_string(n) + ")" + ext;
        std::filesystem::path target = directory / name;
        bool exists = false;
        if (copyExclusive(file, target, exists)) return target;
        if (!exists) {
            log("Share: could not save " + file.filename().string() + " to " + directory.string());
            return std::nullopt;
        }
    }
    // After 10000 taken names (n = 0 to 9999), it gives up without logging.
    return std::nullopt;
}

void ActivityViewController::performSaveToDownloads() {
    auto dir = downloadsDirectory();
    bool ok = !items_.empty();
    // The copy is evaluated before && ok, so one failure does not skip the remaining items; ok
    // stays true only if every item copied.
    for (auto& item : items_) ok = copyWithoutOverwriting(item, dir).has_value() && ok;
    finish(ok ? std::optional<ActivityType>(saveToDownloads) : std::nullopt, ok);
}

void ActivityViewController::performOpen() {
    bool ok = !items_.empty();
    for (auto& item : items_) {
        // The command is copied for each item, so appending the path leaves the stored command
        // unchanged. The path goes in as one argument, not through a shell.
        std::vector<std::string> argv = openCommand();
        argv.push_back(item.string());
        if (!spawnDetached(argv)) {
            log("Share: could not start " + (argv.empty() ? std::string() : argv.front()));
            ok = false;
        }
    }
    finish(ok ? std::optional<ActivityType>(openInDefaultApplication) : std::nullopt, ok);
}

void ActivityViewController::performCopyPath() {
    std::string text;
    for (auto& item : items_) {
        if (!text.empty()) text += "\n";
        text += item.string();
    }
    Pasteboard::general().setString(text);
    // With no items, the pasteboard gets an empty string and completed is false, so the handler
    // receives no type.
    finish(copyPath, !items_.empty());
}

void ActivityViewController::cancel() { finish(std::nullopt, false); }

void ActivityViewController::finish(std::optional<ActivityType> type, bool completed) {
    // Only the first call counts; later button taps after an action or cancel do nothing.
    if (finished_) return;
    finished_ = true;
    // The lambda holds a strong reference, so the controller outlives its dismissal until the
    // handler has run. shared_from_this requires the controller to be owned by a shared_ptr.
    auto keep = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    auto report = [keep, type, completed] {
        if (keep->completionWithItemsHandler)
            keep->completionWithItemsHandler(completed ? type : std::nullopt, completed);
    };
    // When presented, the handler runs as the animated dismissal's completion; otherwise it runs
    // at once.
    if (presentingViewController())
        dismiss(true, report);
    else
        report();
}

std::shared_ptr<Button> ActivityViewController::makeAction(const std::string& title, const std::string& id,
                                                           void (ActivityViewController::*action)()) {
    auto b = View::make<Button>(ButtonType::system);
    b->setTitle(title);
    b->setAccessibilityIdentifier(id);
    // Cancel is recognised by its accessibility id, so renaming "share.cancel" also changes its
    // font weight.
    b->titleLabel()->setFont(Font::systemFont(17, id == "share.cancel" ? FontWeight::semibold : FontWeight::regular));
    b->setBackgroundColor(Color::white());
    b->layer().setCornerRadius(12);
    b->addTarget(this, action, ControlEvent::touchUpInside);
    return b;
}

void ActivityViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::clear());
    view()->setAccessibilityIdentifier("shareSheet");
    dimming_ = View::make<View>();
    dimming_->setBackgroundColor(Color::black().withAlphaComponent(0.4));
    view()->addSubview(dimming_);
    sheet_ = View::make<View>();
    sheet_->setBackgroundColor(Color::rgba(0.95, 0.95, 0.97));
    sheet_->layer().setCornerRadius(16);
    view()->addSubview(sheet_);
    fileLabel_ = View::make<Label>();
    std::string names;
    for (auto& item : items_) names += (names.empty() ? "" : ", ") + item.filename().string();
    fileLabel_->setText(names);
    fileLabel_->setFont(Font::systemFont(15, FontWeight::semibold));
    fileLabel_->setTextAlignment(TextAlignment::center);
    fileLabel_->setAccessibilityIdentifier("share.files");
    sheet_->addSubview(fileLabel_);
    // Order matters: layout treats the last button as Cancel and sets it apart with an extra gap.
    buttons_ = {makeAction("Save to Downloads", "share.save", &ActivityViewController::performSaveToDownloads),
                makeAction("Open", "share.open", &ActivityViewController::performOpen),
                makeAction("Copy Path", "share.copyPath", &ActivityViewController::performCopyPath),
                makeAction("Cancel", "share.cancel", &ActivityViewController::cancel)};
    for (auto& b : buttons_) sheet_->addSubview(b);
}

void ActivityViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    Rect b = view()->bounds();
    dimming_->setFrame(b);
    constexpr double rowH = 52, gap = 8, pad = 16;
    // The sheet is the view width less 16 on each side, capped at 500. For example, 390 gives 358
    // and 1024 gives 500.
    double width = std::min(b.width() - 2 * pad, 500.0);
    // Label row plus four 52-point rows. The four gaps are the three between rows and the extra
    // one before Cancel, so the buttons end exactly at 288 above the bottom safe inset. For
    // example, with a 34 inset: 16 + 24 + 8 + 208 + 32 + 34 = 322.
    double height = pad + 24 + gap + 4 * rowH + 4 * gap + view()->safeAreaInsets().bottom;
    // Centred horizontally, with the bottom edge 8 points above the view's bottom.
    Rect sheet{(b.width() - width) / 2, b.height() - height - 8, width, height};
    sheet_->setFrame(sheet);
    fileLabel_->setFrame({pad, pad, width - 2 * pad, 24});
    double y = pad + 24 + gap;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (i + 1 == buttons_.size()) y += gap;  // Cancel stands apart
        buttons_[i]->setFrame({pad, y, width - 2 * pad, rowH});
        y += rowH + gap;
    }
}

}  // namespace platform
