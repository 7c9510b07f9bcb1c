/*
 * Gives the advertising identifier: all zeros unless tracking is authorised, else the identifier
 * kept in the system state, made and stored on first use.
 */
#include "platform/tracking/AdvertisingIdentifierManager.h"

#include <cstdio>
#include <mutex>
#include <random>

#include "platform/services/SystemState.h"
#include "platform/tracking/TrackingManager.h"

namespace platform {

namespace {

constexpr const char* kKey = "advertisingIdentifier";

// A version 4 UUID from the system's random source.
std::string randomIdentifier() {
    std::random_device source;
    unsigned char b[16];
    // Only the low byte of each random_device draw is used.
    for (auto& byte : b) byte = static_cast<unsigned char>(source() & 0xFF);
    // Sets the UUID version nibble to 4 and the variant bits to 10. The 36 characters plus the
    // terminator fill 37 bytes.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

}  // namespace

AdvertisingIdentifierManager& AdvertisingIdentifierManager::shared() {
    static AdvertisingIdentifierManager* manager = new AdvertisingIdentifierManager();
    return *manager;
}

std::string AdvertisingIdentifierManager::advertisingIdentifier() const {
    if (TrackingManager::trackingAuthorizationStatus() != TrackingAuthorizationStatus::authorized) return kZero;
    static std::mutex mutex;
    // Serialises the read-then-write so two threads cannot each store a different new identifier.
    std::lock_guard lock(mutex);
    auto state = systemState();
    // A stored value of any other length is replaced by a new one.
    if (auto known = state->string(kKey); known && known->size() == 36) return *known;
    auto made = randomIdentifier();
    state->setValue(kKey, made);
    return made;
}

}  // namespace platform
