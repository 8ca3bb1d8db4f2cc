#pragma once

// The GCC vector types of the engine's loops. Each name gives the lane type and the number of
// lanes (U8x32: 32 unsigned bytes), so a name means the same shape in every file. A type wider
// than the target's registers is still correct: the compiler splits it.

#include <cstdint>

namespace tintorel::detail {

using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U8x32 = std::uint8_t __attribute__((vector_size(32)));
using U8x64 = std::uint8_t __attribute__((vector_size(64)));
using I8x32 = std::int8_t __attribute__((vector_size(32)));
using U16x16 = std::uint16_t __attribute__((vector_size(32)));
using I16x16 = std::int16_t __attribute__((vector_size(32)));
using I16x32 = std::int16_t __attribute__((vector_size(64)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using I32x8 = std::int32_t __attribute__((vector_size(32)));
using U32x8 = std::uint32_t __attribute__((vector_size(32)));
using I64x4 = std::int64_t __attribute__((vector_size(32)));
using U64x4 = std::uint64_t __attribute__((vector_size(32)));
using F32x8 = float __attribute__((vector_size(32)));
using F64x4 = double __attribute__((vector_size(32)));
using F64x8 = double __attribute__((vector_size(64)));

}  // namespace tintorel::detail
