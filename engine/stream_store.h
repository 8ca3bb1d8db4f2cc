#pragma once

#include <cstddef>
#include <cstdint>

namespace tintorel::detail {

// Copies uBytes to pTo with stores that bypass the cache. For bytes that nothing reads again
// soon: an ordinary store first reads the line it fills, a streamed one doesn't, which saves
// the memory a third of a copy's traffic. Streamed stores are not ordered with the others:
// EndStreaming() orders them before anything the thread does after it (a job reported done,
// a lock let go).
void StreamBytes(std::uint8_t* pTo, const std::uint8_t* pFrom, std::size_t uBytes);
void EndStreaming();

}  // namespace tintorel::detail
