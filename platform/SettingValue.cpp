/*
 * Gives a tagged setting value as a number or as text; both text forms try the typed accessors in
 * turn, and an empty value ends as empty text.
 */
#include "platform/SettingValue.h"

namespace tintorel {

std::optional<std::int32_t> SettingValue::AsInteger() const noexcept {
    if (const auto* pShort = std::get_if<std::int16_t>(&m_vValue)) return *pShort;
    if (const auto* pLong = std::get_if<std::int32_t>(&m_vValue)) return *pLong;
    return std::nullopt;
}

std::string SettingValue::ToString() const {
    if (const auto lNumber = AsInteger()) return std::to_string(*lNumber);
    if (const auto* pText = AsString()) return *pText;
    if (const auto* pBytes = AsBytes()) return std::string(pBytes->begin(), pBytes->end());
    return {};
}

std::string SettingValue::ToDisplayText() const {
    const auto* pBytes = AsBytes();
    if (pBytes == nullptr) return ToString();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string sText;
    for (const std::uint8_t yByte : *pBytes) {
        if (!sText.empty()) sText += ' ';
        // High half first, so 0x05 becomes "05" and each byte takes two digits.
        sText += kHex[yByte >> 4];
        sText += kHex[yByte & 0x0F];
    }
    return sText;
}

}  // namespace tintorel
