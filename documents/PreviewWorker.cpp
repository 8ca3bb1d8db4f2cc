/*
 * Computes operation previews on one worker thread from a private copy of the picture. Request and
 * Cancel raise the serial and ask the engine to stop; Work takes the pending job, runs Compute on
 * it and hands the result to fnDone only if its serial is still the latest. The mutex guards the
 * pending job, the serial and the quit flag, but not the scratch buffers, which Compute uses
 * without a lock. The destructor drops the pending job, stops the running one and joins the
 * thread.
 */
#include "documents/PreviewWorker.h"

#include <cstring>
#include <exception>
#include <utility>

#include "documents/ImageView.h"
#include "host/core/thread_pool.h"

namespace tintorel {
namespace {

// Rows copied in pieces of about a megabyte, on every thread the preview has.
void copyRows(const cDIBSection& cFrom, std::int32_t lLeft, std::int32_t lBottom, cDIBSection& cTo, int iThreads) {
    const std::size_t uFromStride = static_cast<std::size_t>(cFrom.BytesPerScanLine());
    const std::size_t uToStride = static_cast<std::size_t>(cTo.BytesPerScanLine());
    const std::size_t uBytes = 3 * static_cast<std::size_t>(cTo.Width());
    // A width of 1000 gives 3000 bytes a row and 1048576 / 3001 = 349 rows a piece. The added 1
    // avoids a division by zero, and the maximum keeps one row for very wide pictures.
    const std::int64_t lChunk = std::max<std::int64_t>(1, (1 << 20) / static_cast<std::int64_t>(uBytes + 1));
    detail::ParallelRanges(cTo.Height(), lChunk, iThreads, [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r)
            std::memcpy(cTo.DIBSectionBitsPtr() + uToStride * static_cast<std::size_t>(r),
                        cFrom.DIBSectionBitsPtr() + uFromStride * static_cast<std::size_t>(lBottom + r) + 3 * std::size_t(lLeft),
                        uBytes);
    });
}

bool ensureSize(cDIBSection& cBuffer, std::int32_t lWidth, std::int32_t lHeight) {
    // The buffer is kept from one preview to the next while the size stays the same, so its old
    // contents remain until they are overwritten.
    if (cBuffer.HasPixels() && cBuffer.Width() == lWidth && cBuffer.Height() == lHeight) return true;
    return cBuffer.Create(lWidth, lHeight);
}

}  // namespace

PreviewRegion PreviewRegionFor(const OperationCall& call, const QRect& visible, QSize picture) {
    const QRect whole(QPoint(0, 0), picture);
    if (std::holds_alternative<PaletteParams>(call.Params())) return {whole, whole};
    const QRect shown = visible.intersected(whole);
    if (const auto* pKernel = std::get_if<KernelParams>(&call.Params())) {
        const int h = pKernel->cKernel.Half();
        // With a half size of 2, a shown part of 100 by 50 well inside the picture is computed as
        // 104 by 54. An empty part is passed on as it is, since growing it would make it
        // non-empty.
        return {shown.isEmpty() ? shown : shown.adjusted(-h, -h, h, h).intersected(whole), shown};
    }
    return {shown, shown};
}

PreviewWorker::PreviewWorker(const cDIBSection& cPicture, int iThreads, std::function<void(PreviewResult)> fnDone)
    : m_iThreads(iThreads), m_fnDone(std::move(fnDone)) {
    if (cPicture.HasPixels() && m_cPicture.Create(cPicture.Width(), cPicture.Height()))
        CopyBuffer(cPicture, m_cPicture, iThreads);
    m_cEngine.SetThreadCount(iThreads);
    // Started last, because Work uses the picture copy and the engine without taking the lock.
    m_thread = std::thread([this] { Work(); });
}

PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
        m_pending.reset();
        m_cEngine.RequestStop();
    }
    m_wake.notify_all();
    m_thread.join();
}

std::uint64_t PreviewWorker::Request(const OperationCall& call, const QRect& visible) {
    std::uint64_t uSerial = 0;
    {
        std::lock_guard lock(m_mutex);
        // A new serial makes the running job's result stale even if that job finishes before it
        // notices the stop.
        uSerial = ++m_uSerial;
        m_pending = Job{uSerial, call, visible, host::PeekRandomStream()};
        m_cEngine.RequestStop();
    }
    m_wake.notify_all();
    return uSerial;
}

void PreviewWorker::Cancel() {
    std::lock_guard lock(m_mutex);
    ++m_uSerial;
    m_pending.reset();
    m_cEngine.RequestStop();
}

void PreviewWorker::Work() {
    for (;;) {
        Job tJob;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bQuit || m_pending.has_value(); });
            if (m_bQuit) return;
            tJob = std::move(*m_pending);
            m_pending.reset();
            // Reset under the same lock that takes the job. A stop meant for the previous job is
            // cleared here, while one asked for by a later request comes after this and reaches
            // the new job.
            m_cEngine.ResetStop();
        }
        PreviewResult tResult = Compute(tJob.call, tJob.visible, tJob.cNoise);
        tResult.uSerial = tJob.uSerial;
        {
            // A request or a cancel since this one began: the result is stale.
            std::lock_guard lock(m_mutex);
            if (m_bQuit || tJob.uSerial != m_uSerial) continue;
        }
        // Called without the lock, so fnDone can call Request or Cancel. Either may also happen on
        // another thread just after the check above, so a receiver still has to compare uSerial
        // with its latest request.
        m_fnDone(std::move(tResult));
    }
}

PreviewResult PreviewWorker::Compute(const OperationCall& call, const QRect& visible, const host::RandomStream& cNoise) {
    PreviewResult tResult;
    if (!m_cPicture.HasPixels()) return tResult;
    const PreviewRegion tRegion = PreviewRegionFor(call, visible, PictureSize());
    if (tRegion.shown.isEmpty()) return tResult;
    tResult.region = tRegion.shown;
    const QRect& c = tRegion.computed;
    // In a picture 100 rows high, a region at y 10 with 20 rows gives 100 - 30 = 70: memory row 70
    // is row 29 from the top, the region's lowest.
    const std::int32_t lBottom = m_cPicture.Height() - (c.y() + c.height());   // memory rows count from the bottom
    try {
        if (!ensureSize(m_cScratch, c.width(), c.height()) || !ensureSize(m_cScratchWork, c.width(), c.height()))
            return tResult;
        copyRows(m_cPicture, c.x(), lBottom, m_cScratch, m_iThreads);
        if (const auto* pNoise = std::get_if<NoiseParams>(&call.Params()))
            m_cEngine.AddNoiseAt(m_cScratch, pNoise->lPercent, pNoise->bRandom, cNoise,
                                 PicturePlace{c.x(), lBottom, m_cPicture.Width(), m_cPicture.Height()});
        else
            call.Run(OpTarget{m_cEngine, m_cScratch, m_cScratchWork});
    } catch (const std::exception&) {
        return tResult;   // shown as the picture is
    }
    // A stopped operation may leave the scratch buffer half done, so no image is made from it.
    if (m_cEngine.StopRequested()) return tResult;
    QImage cImage = DisplayImage(m_cScratch, m_iThreads);
    // Cuts off the kernel's margin. The image starts at the computed region's corner, so a part
    // shown from x 10 and computed from x 8 is cut from x 2.
    if (tRegion.shown != c) cImage = cImage.copy(tRegion.shown.translated(-c.topLeft()));
    tResult.cPicture.SetImage(std::move(cImage), m_iThreads);
    return tResult;
}

}  // namespace tintorel
