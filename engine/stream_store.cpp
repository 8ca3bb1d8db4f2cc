#include "engine/stream_store.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace tintorel::detail {

void StreamBytes(std::uint8_t* pTo, const std::uint8_t* pFrom, std::size_t uBytes) {
    // Ordinary stores up to the first 16-byte boundary and after the last.
    const std::size_t uHead = std::min(uBytes, (16 - (reinterpret_cast<std::uintptr_t>(pTo) & 15)) & 15);
    std::memcpy(pTo, pFrom, uHead);
    std::size_t i = uHead;
    for (; i + 16 <= uBytes; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(pTo + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom + i)));
    std::memcpy(pTo + i, pFrom + i, uBytes - i);
}

void EndStreaming() { _mm_sfence(); }

}  // namespace tintorel::detail
