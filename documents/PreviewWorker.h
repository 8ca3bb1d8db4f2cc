#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <QRect>
#include <QSize>

#include "documents/ViewPicture.h"
#include "engine/OperationTable.h"
#include "engine/cImageProcessDIB.h"
#include "host/core/random.h"
#include "pixel/cDIBSection.h"

namespace tintorel {

// The part of a picture a preview computes for the part in view (rectangles in picture
// pixels, top row first), and the part of that it shows. A kernel needs its half size of
// picture around the part it shows; error diffusion (a palette) carries from each pixel to
// the next, so it computes and shows the whole picture; the others work pixel by pixel.
struct PreviewRegion {
    QRect computed;
    QRect shown;
};
PreviewRegion PreviewRegionFor(const OperationCall& call, const QRect& visible, QSize picture);

// What a preview shows: the operation's result on region of the picture, drawn as the view
// draws pictures. An empty picture: the operation failed, and the picture shows as it is.
struct PreviewResult {
    std::uint64_t uSerial = 0;
    QRect region;
    ViewPicture cPicture;
};

// Computes previews of operations on a copy of a picture, off the calling thread, one at a
// time: a request replaces the one waiting, and stops the one running, so only the latest
// is finished. fnDone hears each finished preview on the worker's thread.
//
// Noise draws from the stream the next noise command will take (host::PeekRandomStream, read
// when the request is made) with the draws numbered over the whole picture, so that the part
// shown is what the command then gives.
class PreviewWorker {
public:
    // Copies cPicture now; iThreads as the engine takes them (0: all cores).
    PreviewWorker(const cDIBSection& cPicture, int iThreads, std::function<void(PreviewResult)> fnDone);
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // Asks for call's preview on the part visible (picture pixels); its serial number, which
    // the result carries.
    std::uint64_t Request(const OperationCall& call, const QRect& visible);
    // Drops the request waiting and stops the one running: nothing is heard until the next.
    void Cancel();
    QSize PictureSize() const { return {m_cPicture.Width(), m_cPicture.Height()}; }

    // The preview computed on the calling thread, as the worker computes each request, with
    // the noise drawn from cNoise; for a worker that has no request under way (it shares the
    // worker's buffers and engine).
    PreviewResult Compute(const OperationCall& call, const QRect& visible, const host::RandomStream& cNoise);

private:
    struct Job {
        std::uint64_t uSerial = 0;
        OperationCall call;
        QRect visible;
        host::RandomStream cNoise{0};
    };
    void Work();

    cDIBSection m_cPicture;
    cDIBSection m_cScratch, m_cScratchWork;
    cImageProcessDIB m_cEngine;
    int m_iThreads;
    std::function<void(PreviewResult)> m_fnDone;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_pending;
    std::uint64_t m_uSerial = 0;
    bool m_bQuit = false;
    std::thread m_thread;
};

}  // namespace tintorel
