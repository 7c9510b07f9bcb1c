/*
 * Runs a notification service extension as a program of its own. extensionMain parses options,
 * reads the Info.plist, builds the principal class from the registry, and feeds requests parsed on
 * a reader thread to an ExtensionHost on the main run loop. The host serves one request at a time:
 * startNext takes the next request, arms a one-shot deadline and calls the extension, and deliver
 * or expire then finish it. Both of these check a serial, so a late handler or timer for an
 * earlier request does nothing. Callbacks hold alive_ weakly, so they become no-ops once the host
 * is destroyed.
 */
#include "platform/services/ExtensionHost.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/services/JsonObjectStream.h"
#include "platform/services/PropertyList.h"

namespace platform {

ExtensionClassRegistry& ExtensionClassRegistry::shared() {
    // A function-local static, built on the first call.
    static ExtensionClassRegistry registry;
    return registry;
}

void ExtensionClassRegistry::registerClass(std::string name, Factory factory) {
    // Registering a name again replaces its earlier factory.
    factories_.insert_or_assign(std::move(name), std::move(factory));
}

std::unique_ptr<NotificationServiceExtension> ExtensionClassRegistry::make(const std::string& name) const {
    auto it = factories_.find(name);
    // An unknown name gives null, which extensionMain reports as a missing principal class.
    return it == factories_.end() ? nullptr : it->second();
}

std::optional<ExtensionInfo> ExtensionInfo::read(const std::filesystem::path& plist, std::string* error) {
    // Prefixes each reason with the plist's path, so the message names the file.
    auto fail = [&](std::string why) -> std::optional<ExtensionInfo> {
        if (error) *error = plist.string() + ": " + why;
        return std::nullopt;
    };
    std::string why;
    auto doc = readPropertyList(plist, &why);
    if (!doc) return fail(why);
    if (!doc->is_object()) return fail("the top level is not a dict");
    auto ext = doc->find("NSExtension");
    if (ext == doc->end() || !ext->is_object()) return fail("no NSExtension dict");
    auto cls = ext->find("NSExtensionPrincipalClass");
    auto point = ext->find("NSExtensionPointIdentifier");
    if (cls == ext->end() || !cls->is_string()) return fail("no NSExtensionPrincipalClass string");
    if (point == ext->end() || !point->is_string()) return fail("no NSExtensionPointIdentifier string");
    return ExtensionInfo{cls->get<std::string>(), point->get<std::string>()};
}

// The request in progress. The serial tells callbacks captured for an earlier request that it is
// no longer current, and delivered stops a second delivery.
struct ExtensionHost::Current {
    std::uint64_t serial;
    NotificationRequest request;
    std::shared_ptr<Timer> deadline;
    bool delivered = false;
};

ExtensionHost::ExtensionHost(std::unique_ptr<NotificationServiceExtension> extension, Duration timeLimit,
                             Delivery delivery)
    : extension_(std::move(extension)), timeLimit_(timeLimit), delivery_(std::move(delivery)) {}

ExtensionHost::~ExtensionHost() {
    *alive_ = false;
    // Stops a pending deadline from firing after the host is gone.
    if (current_ && current_->deadline) current_->deadline->invalidate();
}

void ExtensionHost::receive(NotificationRequest request) {
    queue_.push_back(std::move(request));
    // While a request is in progress, this one waits in the queue until deliver calls startNext.
    if (!current_) startNext();
}

void ExtensionHost::startNext() {
    if (current_ || queue_.empty()) return;
    const auto serial = nextSerial_++;
    // The deadline starts as null and is set just below, before the extension is called.
    current_ = std::make_unique<Current>(Current{serial, std::move(queue_.front()), nullptr});
    queue_.pop_front();
    std::weak_ptr<bool> alive = alive_;
    current_->deadline = Timer::scheduledTimer(timeLimit_, Timer::Repeats::no, [this, alive, serial](Timer&) {
        if (!alive.expired()) expire(serial);
    });
    auto handler = [this, alive, serial](std::shared_ptr<const NotificationContent> content) {
        // A null content is ignored, leaving the deadline to deliver the original content.
        if (alive.expired() || !content) return;
        deliver(serial, *content);
    };
    extension_->didReceiveNotificationRequest(current_->request, handler);
}

void ExtensionHost::deliver(std::uint64_t serial, const NotificationContent& content) {
    if (!current_ || current_->serial != serial || current_->delivered) return;  // one delivery per request
    current_->delivered = true;
    // startNext always sets the deadline before calling the extension, so it is non-null here.
    // Invalidating it keeps expire from running for this request.
    current_->deadline->invalidate();
    // current_ is emptied before delivery_ and startNext run, so startNext can begin the next
    // request. done keeps this request alive through delivery_.
    auto done = std::move(current_);
    delivery_(done->request, content);
    startNext();
}

void ExtensionHost::expire(std::uint64_t serial) {
    if (!current_ || current_->serial != serial || current_->delivered) return;
    // The extension may deliver during this call, so the request is checked again afterwards.
    extension_->serviceExtensionTimeWillExpire();
    // The extension had its last chance; the platform shows the content as it came.
    if (current_ && current_->serial == serial && !current_->delivered) deliver(serial, *current_->request.content());
}

namespace {

std::filesystem::path executableDirectory() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Falls back to the working directory when /proc/self/exe cannot be read.
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

void usage(const char* program) {
    std::cerr << "usage: " << program << " [--info PATH] [--time-limit SECONDS]\n"
              << "Reads notification requests as JSON from standard input and writes each delivered\n"
              << "content as one JSON line on standard output.\n";
}

}  // namespace

int extensionMain(int argc, char** argv) {
    std::filesystem::path infoPath = executableDirectory() / "Info.plist";
    double limit = 30;
    // atof returns 0 for text that is not a number, which the check below rejects.
    if (const char* v = std::getenv("VELMORA_EXTENSION_TIME_LIMIT")) limit = std::atof(v);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option without a value falls through to the final branch: usage, then exit status 2.
        if (arg == "--info" && i + 1 < argc)
            infoPath = argv[++i];
        else if (arg == "--time-limit" && i + 1 < argc)
            limit = std::atof(argv[++i]);
        else if (arg == "-h" || arg == "--help") {
            usage(argv[0]);
            return 0;
        } else {
            usage(argv[0]);
            return 2;
        }
    }
    // Written as a negation so that NaN is rejected too.
    if (!(limit > 0)) {
        std::cerr << argv[0] << ": the time limit must be a positive number of seconds\n";
        return 2;
    }

    std::string error;
    auto info = ExtensionInfo::read(infoPath, &error);
    if (!info) {
        std::cerr << argv[0] << ": " << error << "\n";
        return 1;
    }
    if (info->pointIdentifier != ExtensionInfo::kNotificationServicePoint) {
        std::cerr << argv[0] << ": " << infoPath.string() << ": not a notification service extension ("
                  << info->pointIdentifier << ")\n";
        return 1;
    }
    auto extension = ExtensionClassRegistry::shared().make(info->principalClass);
    if (!extension) {
        std::cerr << argv[0] << ": the principal class " << info->principalClass << " is not in this program\n";
        return 1;
    }

    auto& loop = RunLoop::main();
    // std::endl flushes, so a reader of standard output sees each delivery at once.
    ExtensionHost host(std::move(extension), seconds(limit),
                       [](const NotificationRequest& request, const NotificationContent& content) {
                           std::cout << request.deliveryJson(content) << std::endl;
                       });

    // Standard input is read on a thread of its own; requests reach the host on the main loop.
    // A request may span several lines (a pretty-printed document) or be one JSON line; a bad
    // one is reported and reading goes on with the next.
    std::atomic<bool> inputDone{false};
    std::atomic<int> badRequests{0};
    std::thread reader([&] {
        auto input = JsonObjectStream::fromFileDescriptor(STDIN_FILENO);
        while (auto item = input.next()) {
            std::string why = item->error;
            std::optional<NotificationRequest> request;
            // why starts as the stream's own error, so a malformed object is reported even though
            // fromMembers is never tried.
            if (item->ok()) request = NotificationRequest::fromMembers(std::move(item->members), &why);
            if (!request) {
                std::cerr << argv[0] << ": request at line " << item->line << ": " << why << "\n";
                ++badRequests;
                continue;
            }
            // Only the main loop touches the host. The host outlives the reader because join comes
            // before the host goes out of scope.
            loop.post([&host, r = std::move(*request)]() mutable { host.receive(std::move(r)); });
        }
        loop.post([&] { inputDone = true; });
    });
    // Ends once input is exhausted and no request is queued or in progress. The year-long limit
    // only bounds the wait.
    loop.runUntil([&] { return inputDone && host.idle(); }, std::chrono::hours(24 * 365));
    // By now the reader has posted its last closure, so join just waits for the thread to return.
    reader.join();
    return badRequests ? 1 : 0;
}

}  // namespace platform
