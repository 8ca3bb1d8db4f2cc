#include "engine/negative_worker.h"

#include "host/core/thread_pool.h"
#include "host/core/vector_target.h"

namespace tintorel {
namespace {

// 255 - v is ~v for a byte. Written for whole rows, which the compiler turns into vector code.
TINTOREL_ALWAYS_INLINE void invertRow(std::uint8_t* __restrict p, std::uint8_t* __restrict w, std::int32_t lBytes) {
    for (std::int32_t i = 0; i < lBytes; ++i) {
        const auto v = static_cast<std::uint8_t>(~p[i]);
        w[i] = v;
        p[i] = v;
    }
}
void invertBaseline(std::uint8_t* p, std::uint8_t* w, std::int32_t n) { invertRow(p, w, n); }
TINTOREL_TARGET_SSE4 void invertSSE4(std::uint8_t* p, std::uint8_t* w, std::int32_t n) { invertRow(p, w, n); }
TINTOREL_TARGET_AVX2 void invertAVX2(std::uint8_t* p, std::uint8_t* w, std::int32_t n) { invertRow(p, w, n); }
TINTOREL_TARGET_AVX512 void invertAVX512(std::uint8_t* p, std::uint8_t* w, std::int32_t n) { invertRow(p, w, n); }

}  // namespace

void NegativeImage(cImageProcessDIB& cEngine, cDIBSection& cPicture, cDIBSection& cWork) {
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget == detail::VectorTarget::Scalar) {
        cEngine.AddImages(cPicture, cWork, -1, -255, -255, -255, 0, 0, 0, 0);
        cWork.PaintPicture(cPicture.hdc(), 0, 0, -1, -1, 0, 0, host::SRCCOPY);
        return;
    }
    cImageProcessDIB::CheckPair(cPicture, cWork);
    void (*run)(std::uint8_t*, std::uint8_t*, std::int32_t) = invertBaseline;
    if (eTarget == detail::VectorTarget::SSE4) run = invertSSE4;
    if (eTarget == detail::VectorTarget::AVX2) run = invertAVX2;
    if (eTarget == detail::VectorTarget::AVX512) run = invertAVX512;
    // Pixel bytes only: the row padding of either buffer stays as it was.
    const std::ptrdiff_t lStride = cPicture.BytesPerScanLine();
    const std::int32_t lRowBytes = cPicture.Width() * 3;
    std::uint8_t* pPicture = cPicture.DIBSectionBitsPtr();
    std::uint8_t* pWork = cWork.DIBSectionBitsPtr();
    detail::ParallelRanges(cPicture.Height(), 16, cEngine.ThreadCount(), [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r) {
            std::uint8_t* p = pPicture + r * lStride;
            std::uint8_t* w = pWork + r * lStride;
            run(p, w, lRowBytes);
        }
    });
}

}  // namespace tintorel
