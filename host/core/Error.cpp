/*
 * Fills in the numbered error and joins source names for it.
 */
#include "host/core/Error.h"

#include <utility>

namespace tintorel {

Error::Error(std::int32_t lNumber, std::string sSource, const std::string& sDescription)
    : std::runtime_error(sDescription), m_lNumber(lNumber), m_sSource(std::move(sSource)) {}

// No separator is added, so the tag must bring its own dot.
std::string ErrorSource(const std::string& sClassTag) { return std::string(kAppName) + sClassTag; }

}  // namespace tintorel
