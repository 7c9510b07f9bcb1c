/*
 * Routes the general pasteboard's strings through a replaceable backend, starting with one that
 * keeps the text in memory.
 */
#include "platform/ui/kit/Pasteboard.h"

namespace platform {

namespace {
class InProcessBackend : public Pasteboard::Backend {
public:
    std::optional<std::string> string() override { return text_; }
    void setString(const std::string& text) override { text_ = text; }

private:
    std::optional<std::string> text_;
};
}  // namespace

Pasteboard::Pasteboard() : backend_(std::make_unique<InProcessBackend>()) {}

Pasteboard& Pasteboard::general() {
    // Built on first use and shared for the rest of the process.
    static Pasteboard board;
    return board;
}

std::optional<std::string> Pasteboard::string() const { return backend_->string(); }

void Pasteboard::setString(const std::string& text) {
    backend_->setString(text);
    // Only writes through this object are counted; changes a backend sees from elsewhere are not.
    ++changeCount_;
}

void Pasteboard::setBackend(std::unique_ptr<Backend> backend) {
    // A fresh in-process backend starts empty, so text set before the swap is not carried over.
    backend_ = backend ? std::move(backend) : std::make_unique<InProcessBackend>();
}

}  // namespace platform
