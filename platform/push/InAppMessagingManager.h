#pragma once
// The push SDK's in-app messaging manager: counts how often each in-app message was shown, so
// that a message with a cap is not shown more often than that (frequency capping). The counts
// live in the app's user defaults. Exists once the SDK is initialised (PushApplicationManager);
// shared() is null before. Main thread only.
#include <string>

namespace platform {

class InAppMessagingManager {
public:
    static InAppMessagingManager* shared();

    // True while `messageId` was shown fewer than `cap` times; a cap of 0 means no cap.
    bool mayShow(const std::string& messageId, int cap) const;
    void recordShown(const std::string& messageId);
    int shownCount(const std::string& messageId) const;
    // Every count back to zero.
    void resetFrequencyCapping();

private:
    friend class PushApplicationManager;
    friend class PushMessaging;
    static void makeShared();
    static void dropShared();
};

}  // namespace platform
