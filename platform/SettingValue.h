#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tintorel {

// The tagged value that goes in and out of the settings store: empty, a 16-bit integer, a
// 32-bit integer, a string (UTF-8) or a byte array (indexed from 0).
class SettingValue {
public:
    using Bytes = std::vector<std::uint8_t>;
    enum class Kind { Empty, Int16, Int32, String, Bytes };

    SettingValue() = default;
    SettingValue(std::int16_t iValue) : m_vValue(iValue) {}
    SettingValue(std::int32_t lValue) : m_vValue(lValue) {}
    SettingValue(std::string sValue) : m_vValue(std::move(sValue)) {}
    SettingValue(const char* sValue) : m_vValue(std::string(sValue)) {}
    SettingValue(Bytes yValue) : m_vValue(std::move(yValue)) {}
    SettingValue(bool) = delete;   // not a kind the store knows; say which integer is meant

    Kind GetKind() const noexcept { return static_cast<Kind>(m_vValue.index()); }
    bool IsEmpty() const noexcept { return GetKind() == Kind::Empty; }

    // The number held by a 16- or 32-bit value; nullopt for the other kinds.
    std::optional<std::int32_t> AsInteger() const noexcept;
    // The string or byte array held; nullptr for the other kinds.
    const std::string* AsString() const noexcept { return std::get_if<std::string>(&m_vValue); }
    const Bytes* AsBytes() const noexcept { return std::get_if<Bytes>(&m_vValue); }

    // The value taken as a string, as a string write does: an integer in decimal, the
    // bytes of a byte array as they stand, empty for an empty value.
    std::string ToString() const;
    // The value as shown in an error description: as ToString, except that a byte array
    // is shown as hexadecimal bytes separated by spaces ("01 05 00 07").
    std::string ToDisplayText() const;

    friend bool operator==(const SettingValue&, const SettingValue&) = default;

private:
    // The order of the alternatives is the order of Kind.
    std::variant<std::monostate, std::int16_t, std::int32_t, std::string, Bytes> m_vValue;
};

}  // namespace tintorel
