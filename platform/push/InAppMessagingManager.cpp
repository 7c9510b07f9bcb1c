/*
 * Counts how often each in-app message was shown, as one JSON object of message id to count stored
 * as text under a single user-defaults key. Every read and write goes through counts(), which
 * reloads that text on each call, so no in-memory copy needs keeping in step.
 */
#include "platform/push/InAppMessagingManager.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace platform {

namespace {

constexpr const char* kCountsKey = "push.inAppMessages.shownCounts";

std::unique_ptr<InAppMessagingManager>& instance() {
    static std::unique_ptr<InAppMessagingManager> manager;
    return manager;
}

nlohmann::json counts() {
    auto text = UserDefaults::standard().string(kCountsKey);
    // Parsing does not throw; text that is missing, malformed or not an object yields an empty
    // object, so every count reads as zero.
    auto json = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
}

}  // namespace

InAppMessagingManager* InAppMessagingManager::shared() { return instance().get(); }
void InAppMessagingManager::makeShared() {
    if (!instance()) instance().reset(new InAppMessagingManager());
}
void InAppMessagingManager::dropShared() { instance().reset(); }

int InAppMessagingManager::shownCount(const std::string& messageId) const {
    auto all = counts();
    auto it = all.find(messageId);
    // An entry that is not an integer also counts as zero.
    return it != all.end() && it->is_number_integer() ? it->get<int>() : 0;
}

bool InAppMessagingManager::mayShow(const std::string& messageId, int cap) const {
    // For example, with cap 3 a message shown twice may show, but one shown three times may not.
    return cap <= 0 || shownCount(messageId) < cap;
}

void InAppMessagingManager::recordShown(const std::string& messageId) {
    auto all = counts();
    // The whole object is written back, and a non-integer entry becomes 1.
    all[messageId] = shownCount(messageId) + 1;
    UserDefaults::standard().setValue(kCountsKey, all.dump());
}

void InAppMessagingManager::resetFrequencyCapping() {
    UserDefaults::standard().removeObject(kCountsKey);
    log("push: in-app message frequency capping reset");
}

}  // namespace platform
