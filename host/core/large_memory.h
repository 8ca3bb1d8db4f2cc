#pragma once

#include <cstddef>
#include <cstdint>

namespace tintorel::host {

// Memory for large pictures, mapped on its own rather than taken from the heap: fresh pages
// are zero already and are cleared by the system only when first touched, by whichever
// thread writes them first; from the heap, a block reused after an earlier picture would be
// cleared by calloc on the calling thread before any work starts. Null when the memory can't
// be had.
std::uint8_t* MapZeroedMemory(std::size_t uBytes);

// Gives memory from MapZeroedMemory back. Unmapping a picture's 72 MB takes the system about
// a third of a millisecond; a thread of its own does it, so an operation that replaces a
// picture's buffers doesn't wait for the old ones to go. (Done on the spot when that thread
// can't be had.)
void UnmapLater(std::uint8_t* p, std::size_t uBytes) noexcept;

// Waits until every UnmapLater so far is done.
void WaitForUnmapping();

}  // namespace tintorel::host
