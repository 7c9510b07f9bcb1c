/*
 * Moves a task from suspended to running or completed under the task's mutex, so that its
 * completion reaches the loader at most once. resume() hands the completion to the loader's
 * start(), and cancel() of a still-suspended task sends a cancelled error through the loader's
 * deliver(); a running task is cancelled by its id through the loader.
 */
#include "platform/net/URLSessionDataTask.h"

#include "platform/net/URLError.h"
#include "platform/net/URLSessionLoader_internal.h"

namespace platform {

URLSessionDataTask::URLSessionDataTask(std::weak_ptr<URLSessionLoader> loader, URLRequest request,
                                       DataTaskCompletion completion, std::uint64_t id)
    : loader_(std::move(loader)), request_(std::move(request)), id_(id), completion_(std::move(completion)) {}

void URLSessionDataTask::resume() {
    // Under mutex_, so that a cancel() racing this call finds either a suspended task or a
    // transfer already handed to the loader.
    std::lock_guard lock(mutex_);
    if (state_.load() != State::suspended) return;
    auto loader = loader_.lock();
    // With the loader gone, the task stays suspended and keeps its completion.
    if (!loader) return;
    state_.store(State::running);
    loader->start(shared_from_this(), std::move(completion_));
    // A moved-from std::function is left unspecified; clearing it lets cancel() see that no
    // completion remains.
    completion_ = nullptr;
}

void URLSessionDataTask::cancel() {
    std::lock_guard lock(mutex_);
    auto loader = loader_.lock();
    switch (state_.load()) {
    case State::suspended:
        state_.store(State::completed);
        if (loader && completion_)
            loader->deliver(std::move(completion_), std::nullopt, std::nullopt,
                            makeURLError(URLErrorCode::cancelled, request_.url));
        completion_ = nullptr;
        break;
    case State::running:
        // The state is not changed here.
        if (loader) loader->cancel(id_);
        break;
    case State::completed: break;
    }
}

}  // namespace platform
