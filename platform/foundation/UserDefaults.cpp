/*
 * Keeps typed values under string keys in a map and mirrors them to one JSON file. The constructor
 * reads the file once. After that, each change made under the mutex rewrites the whole file from
 * the map through save(), so the file is only written, never read again. Each value is stored as a
 * one-member object whose key names its type, and encode and decode translate that form to and
 * from the variant.
 */
#include "platform/foundation/UserDefaults.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace platform {
namespace fs = std::filesystem;
using nlohmann::json;

// File form: {"key": {"string": "..."}, "key2": {"bool": true}, "key3": {"number": 1.5},
// "key4": {"data": "<base64>"}} so that every type reads back as itself.
namespace {

json encode(const DefaultsValue& v) {
    return std::visit(
        [](const auto& x) -> json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>)
                return {{"string", x}};
            else if constexpr (std::is_same_v<T, bool>)
                return {{"bool", x}};
            else if constexpr (std::is_same_v<T, double>)
                return {{"number", x}};
            else
                return {{"data", base64Encode(std::span<const std::uint8_t>(x))}};
        },
        v);
}

std::optional<DefaultsValue> decode(const json& j) {
    // Only an object with exactly one member is a value. {} or a two-member object gives nothing,
    // and load then treats the file as damaged.
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    const std::string& type = j.begin().key();
    const json& v = j.begin().value();
    if (type == "string" && v.is_string()) return DefaultsValue(v.get<std::string>());
    // The type tag and the JSON kind must agree: {"bool": 1} is rejected because 1 is a number,
    // not a boolean.
    if (type == "bool" && v.is_boolean()) return DefaultsValue(v.get<bool>());
    // Any JSON number reads back as a double, so 3 comes back as 3.0.
    if (type == "number" && v.is_number()) return DefaultsValue(v.get<double>());
    if (type == "data" && v.is_string()) {
        if (auto bytes = base64Decode(v.get<std::string>())) return DefaultsValue(std::move(*bytes));
    }
    return std::nullopt;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(userDataDirectory() / "defaults.json");
    return defaults;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) { load(); }

void UserDefaults::load() {
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, leaves the store empty and is not
    // renamed.
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    json doc = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    bool damaged = in.bad() || doc.is_discarded() || !doc.is_object();
    std::map<std::string, DefaultsValue, std::less<>> values;
    if (!damaged) {
        for (const auto& [key, v] : doc.items()) {
            // One undecodable entry marks the whole file damaged, but the other entries are still
            // collected and kept.
            if (auto value = decode(v))
                values.emplace(key, std::move(*value));
            else
                damaged = true;
        }
    }
    if (damaged) {
        const auto stamp =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        fs::path aside = file_;
        // The aside name appends ".damaged-" and whole seconds since the epoch, so defaults.json
        // becomes defaults.json.damaged-<seconds>.
        aside += ".damaged-" + std::to_string(stamp);
        fs::rename(file_, aside, ec);
        log("User defaults file " + file_.string() + " is damaged; kept aside as " + aside.filename().string());
        // Values that did read are kept; they are written anew with the next change.
    }
    values_ = std::move(values);
}

// Callers already hold mutex_. The whole map is serialised each time, so one change rewrites every
// key.
void UserDefaults::save() const {
    json doc = json::object();
    for (const auto& [key, v] : values_) doc[key] = encode(v);
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (!writeFileAtomically(file_, doc.dump(2))) log("Could not write user defaults to " + file_.string());
}

std::optional<DefaultsValue> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void UserDefaults::setValue(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    save();
}

void UserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
        // The file is saved only when something was erased, so removing a missing key leaves it
        // untouched.
        save();
    }
}

namespace {
template <class T>
std::optional<T> typed(const std::optional<DefaultsValue>& v) {
    // A key holding another alternative, such as a bool read through string(), gives nothing
    // rather than a conversion.
    if (v && std::holds_alternative<T>(*v)) return std::get<T>(*v);
    return std::nullopt;
}
}  // namespace

std::optional<std::string> UserDefaults::string(std::string_view key) const { return typed<std::string>(value(key)); }
std::optional<bool> UserDefaults::boolean(std::string_view key) const { return typed<bool>(value(key)); }
std::optional<double> UserDefaults::number(std::string_view key) const { return typed<double>(value(key)); }
std::optional<Bytes> UserDefaults::data(std::string_view key) const { return typed<Bytes>(value(key)); }

}  // namespace platform
