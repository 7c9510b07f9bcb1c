#pragma once
// The advertising identifier: a random identifier made once per installation and kept with
// it; while tracking is not authorised, every caller sees all zeros instead, as on the phone.
// Any thread.
#include <string>

namespace platform {

class AdvertisingIdentifierManager {
public:
    static AdvertisingIdentifierManager& shared();
    // In the standard string form: 36 characters, upper-case hexadecimal digits in groups of
    // 8-4-4-4-12 ("00000000-0000-0000-0000-000000000000" unless tracking is authorised).
    std::string advertisingIdentifier() const;

    static constexpr const char* kZero = "00000000-0000-0000-0000-000000000000";

private:
    AdvertisingIdentifierManager() = default;
};

}  // namespace platform
