#pragma once

// The one place where the workbench turns a failed command into what it reports: the
// program's numbered errors and running out of memory, and, for the main window's commands,
// any other standard exception.

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "host/core/Error.h"

namespace tintorel {

struct CaughtFailure {
    std::int32_t lNumber = 0;   // the error's number; kOutOfMemory when memory ran out; 0 otherwise
    std::string sText;          // the error's description
};

enum class FailureScope { ProgramErrors, AnyException };

// Runs fn; nothing when it returns, the failure when it throws one of the scope's kinds
// (any other exception passes on).
template <FailureScope eScope = FailureScope::ProgramErrors, class Fn>
std::optional<CaughtFailure> CatchFailure(Fn&& fn) {
    try {
        fn();
        return std::nullopt;
    } catch (const Error& e) {
        return CaughtFailure{e.Number(), e.what()};
    } catch (const std::bad_alloc&) {
        return CaughtFailure{errors::kOutOfMemory, "Out of memory"};
    } catch (const std::exception& e) {
        if constexpr (eScope == FailureScope::AnyException) return CaughtFailure{0, e.what()};
        else throw;
    }
}

}  // namespace tintorel
