#pragma once
// User defaults: typed values under string keys, kept in a JSON file in the user's data
// directory. Every change is written through at once, atomically (temporary file, then rename),
// with mode 0600. A file that cannot be read is moved aside (".damaged-<time>") with a log
// line, never overwritten. Thread-safe.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Data.h"

namespace platform {

using DefaultsValue = std::variant<std::string, bool, double, Bytes>;

class UserDefaults {
public:
    // The store in userDataDirectory()/"defaults.json".
    static UserDefaults& standard();
    explicit UserDefaults(std::filesystem::path file);

    std::optional<DefaultsValue> value(std::string_view key) const;
    void setValue(std::string_view key, DefaultsValue value);
    void removeObject(std::string_view key);

    // Typed reads give nothing when the key is missing or holds another type.
    std::optional<std::string> string(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    std::optional<Bytes> data(std::string_view key) const;

    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    void save() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue, std::less<>> values_;  // GUARDED_BY(mutex_)
};

}  // namespace platform
