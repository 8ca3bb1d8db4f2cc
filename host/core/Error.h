#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tintorel {

// The one error type of the program: a numbered error with the source that raised it
// ("tintorel.cImageProcess", "tintorel.cPalette", ...). what() is the description.
// Every layer throws it; each front end catches it once.
class Error : public std::runtime_error {
public:
    Error(std::int32_t lNumber, std::string sSource, const std::string& sDescription);

    std::int32_t Number() const noexcept { return m_lNumber; }   // 0x8004051A reads as -2147220198
    const std::string& Source() const noexcept { return m_sSource; }
    const char* Description() const noexcept { return what(); }

private:
    std::int32_t m_lNumber;
    std::string m_sSource;
};

// The executable's name without extension, the first half of every error source.
inline constexpr const char* kAppName = "tintorel";

// "tintorel" + sClassTag, for example ErrorSource(".cPalette").
std::string ErrorSource(const std::string& sClassTag);

// Numbers of the run-time failures raised outside the classes (loader, files).
namespace errors {
inline constexpr std::int32_t kOutOfMemory = 7;
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kFileAccess = 75;
inline constexpr std::int32_t kPathNotFound = 76;
inline constexpr std::int32_t kInvalidPicture = 481;
}  // namespace errors

// A number written in hexadecimal as the 32-bit pattern it stands for (0x8004051A).
constexpr std::int32_t HResult(std::uint32_t uBits) { return static_cast<std::int32_t>(uBits); }

}  // namespace tintorel
