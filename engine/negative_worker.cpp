#include "engine/negative_worker.h"

#include "host/core/thread_pool.h"
#include "host/core/vector_dispatch.h"

namespace tintorel {
namespace {

// 255 - v is ~v for a byte. Written for whole rows, which the compiler turns into vector code.
TINTOREL_ALWAYS_INLINE void invertRow(std::uint8_t* p, std::int32_t lBytes) {
    for (std::int32_t i = 0; i < lBytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
}

}  // namespace

void NegativeImage(cImageProcessDIB& cEngine, cDIBSection& cPicture, cDIBSection& cWork) {
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget == detail::VectorTarget::Scalar) {
        cEngine.AddImages(cPicture, cWork, -1, -255, -255, -255, 0, 0, 0, 0);
        if (cEngine.StopRequested()) return;
        cWork.PaintPicture(cPicture.hdc(), 0, 0, -1, -1, 0, 0, host::SRCCOPY);
        return;
    }
    cImageProcessDIB::CheckPair(cPicture, cWork);
    const auto run = detail::TargetCopies<invertRow>::For(eTarget);
    // Pixel bytes only: the row padding stays as it was. The work buffer is scratch, and the
    // picture is all the result: it is inverted where it lies.
    const std::ptrdiff_t lStride = cPicture.BytesPerScanLine();
    const std::int32_t lRowBytes = cPicture.Width() * 3;
    std::uint8_t* pPicture = cPicture.DIBSectionBitsPtr();
    detail::ParallelRanges(cPicture.Height(), 16, cEngine.ThreadCount(), [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r) run(pPicture + r * lStride, lRowBytes);
    }, cEngine.StopRequest());
}

}  // namespace tintorel
