// Tintorel's engine against the nearest OpenCV calls, in one process, on the same 6000 x 4000
// picture: each Tintorel operation as its menu command runs it (at 1 thread and at all
// cores), OpenCV at 1 thread (cv::setNumThreads(1)) and OpenCV called on row strips from one
// thread per core, and memcpy of the picture as the memory floor. Prints milliseconds
// (medians) and the ratios Tintorel / OpenCV.
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/OperationTable.h"
#include "host/core/thread_pool.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;
constexpr int kRuns = 5;

// Median milliseconds of kRuns runs of work, each after prepare (not timed).
double medianMs(const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> times;
    prepare();
    work();   // warm-up
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs f(r0, r1) on row strips from one thread per core.
void onRowStrips(int iRows, const std::function<void(int, int)>& f) {
    const int iThreads = static_cast<int>(detail::CoreCount());
    std::vector<std::thread> threads;
    for (int t = 0; t < iThreads; ++t) {
        const int r0 = iRows * t / iThreads, r1 = iRows * (t + 1) / iThreads;
        threads.emplace_back([&f, r0, r1] { f(r0, r1); });
    }
    for (std::thread& th : threads) th.join();
}

struct Row {
    std::string sName;       // the Tintorel operation
    std::string sWord;       // its batch word, "" for none
    OpArgs args;
    std::string sOpenCv;     // the OpenCV call, as written
    // The OpenCV call on rows [r0, r1) of src into dst.
    std::function<void(const cv::Mat& src, cv::Mat& dst, int r0, int r1)> openCv;
};

cv::Mat kernelOf(int iType) {
    cImageProcessDIB e;
    e.SetFilterType(iType);
    const int n = e.FilterArraySize() / 2, iSide = 2 * n + 1;
    cv::Mat k(iSide, iSide, CV_32F);
    const float fWeight = static_cast<float>(e.FilterWeight() != 0 ? e.FilterWeight() : 1);
    for (int iY = -n; iY <= n; ++iY)
        for (int iX = -n; iX <= n; ++iX) k.at<float>(iY + n, iX + n) = static_cast<float>(e.FilterValue(iX, iY)) / fWeight;
    return k;
}

// Unsharp in one kernel: twice the pixel less the 3 x 3 mean.
cv::Mat unsharpKernel() {
    cv::Mat k(3, 3, CV_32F, cv::Scalar(-1.0f / 9.0f));
    k.at<float>(1, 1) += 2.0f;
    return k;
}

KernelParams onesKernel(std::int32_t lSize) {
    KernelParams k;
    k.lSize = lSize;
    k.lWeight = lSize * lSize;
    k.aValues.assign(std::size_t(lSize) * lSize, 1);
    return k;
}

std::function<void(const cv::Mat&, cv::Mat&, int, int)> filter2D(cv::Mat kernel) {
    return [kernel](const cv::Mat& s, cv::Mat& d, int r0, int r1) {
        cv::Mat out = d.rowRange(r0, r1);
        cv::filter2D(s.rowRange(r0, r1), out, -1, kernel);
    };
}

}  // namespace

int main() {
    cv::setNumThreads(1);
    std::printf("OpenCV %s\n", CV_VERSION);
    std::istringstream info(cv::getBuildInformation());
    for (std::string sLine; std::getline(info, sLine);)
        if (sLine.find("CPU/HW features") != std::string::npos || sLine.find("Baseline") != std::string::npos ||
            sLine.find("Dispatched code") != std::string::npos || sLine.find("requested") != std::string::npos ||
            sLine.find("Parallel framework") != std::string::npos)
            std::printf("  %s\n", sLine.c_str());
    std::printf("Cores: %u; picture %d x %d, 24-bit; medians of %d runs, milliseconds\n\n", detail::CoreCount(), kWidth,
                kHeight, kRuns);

    const cDIBSection cInput = test::makeNoisePicture(kWidth, kHeight, 1);
    const cDIBSection cSecond = test::makeNoisePicture(kWidth, kHeight, 2);
    cDIBSection cPicture = test::copyOf(cInput), cWork = test::copyOf(cInput);
    auto matOf = [](const cDIBSection& c) {
        return cv::Mat(c.Height(), c.Width(), CV_8UC3, c.DIBSectionBitsPtr(), static_cast<std::size_t>(c.BytesPerScanLine()));
    };
    const cv::Mat src = matOf(cInput), second = matOf(cSecond);
    cv::Mat dst(kHeight, kWidth, CV_8UC3);

    OpArgs none, hue, add, dark;
    hue.fHue = 2.0f;
    add.combine = {1, nullptr, &cSecond, 1, 0, 1, 0};
    dark.combine = {2, nullptr, &cSecond};
    OpArgs k5, k7, k9, down, up;
    k5.kernel = onesKernel(5);
    k7.kernel = onesKernel(7);
    k9.kernel = onesKernel(9);
    down.size = {3000, 2000};
    up.size = {9000, 6000};
    auto customKernel = [](int iSide) { return cv::Mat(iSide, iSide, CV_32F, cv::Scalar(1.0f / float(iSide * iSide))); };
    auto rows = [](const cv::Mat& m, int r0, int r1) { return m.rowRange(r0, r1); };

    const std::vector<Row> table = {
        {"Blur (3 x 3 mean)", "blur", none, "cv::blur(src, dst, {3, 3})",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) { cv::Mat o = rows(d, r0, r1); cv::blur(rows(s, r0, r1), o, {3, 3}); }},
        {"Blur (3 x 3 mean)", "blur", none, "cv::filter2D(src, dst, -1, ones(3,3)/9)", filter2D(kernelOf(1))},
        {"Soften", "soften", none, "cv::filter2D(src, dst, -1, soften/12)", filter2D(kernelOf(3))},
        {"Sharpen", "sharpen", none, "cv::filter2D(src, dst, -1, sharpen/7)", filter2D(kernelOf(5))},
        {"Emboss", "emboss", none, "cv::filter2D(src, dst, -1, emboss)", filter2D(kernelOf(8))},
        {"Unsharp", "unsharp", none, "cv::filter2D(src, dst, -1, 2 x identity - ones(3,3)/9)", filter2D(unsharpKernel())},
        {"Custom 5 x 5", "kernel", k5, "cv::filter2D(src, dst, -1, ones(5,5)/25)", filter2D(customKernel(5))},
        {"Custom 7 x 7", "kernel", k7, "cv::filter2D(src, dst, -1, ones(7,7)/49)", filter2D(customKernel(7))},
        {"Custom 9 x 9", "kernel", k9, "cv::filter2D(src, dst, -1, ones(9,9)/81)", filter2D(customKernel(9))},
        {"Minimum", "minimum", none, "cv::erode(src, dst, 3 x 3)",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) { cv::Mat o = rows(d, r0, r1); cv::erode(rows(s, r0, r1), o, cv::Mat()); }},
        {"Median", "median", none, "cv::medianBlur(src, dst, 3)",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) { cv::Mat o = rows(d, r0, r1); cv::medianBlur(rows(s, r0, r1), o, 3); }},
        {"Maximum", "maximum", none, "cv::dilate(src, dst, 3 x 3)",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) { cv::Mat o = rows(d, r0, r1); cv::dilate(rows(s, r0, r1), o, cv::Mat()); }},
        {"Negative", "negative", none, "cv::bitwise_not(src, dst)",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) { cv::Mat o = rows(d, r0, r1); cv::bitwise_not(rows(s, r0, r1), o); }},
        {"Gray scale", "grayscale", none, "cv::cvtColor(src, gray, BGR2GRAY)",
         [&](const cv::Mat& s, cv::Mat&, int r0, int r1) { cv::Mat g; cv::cvtColor(rows(s, r0, r1), g, cv::COLOR_BGR2GRAY); }},
        {"Lighten", "lighten", none, "cv::cvtColor BGR2HLS, then HLS2BGR",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) {
             cv::Mat h, o = rows(d, r0, r1);
             cv::cvtColor(rows(s, r0, r1), h, cv::COLOR_BGR2HLS);
             cv::cvtColor(h, o, cv::COLOR_HLS2BGR);
         }},
        {"Colourise", "colourise", hue, "cv::cvtColor BGR2HLS, then HLS2BGR",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) {
             cv::Mat h, o = rows(d, r0, r1);
             cv::cvtColor(rows(s, r0, r1), h, cv::COLOR_BGR2HLS);
             cv::cvtColor(h, o, cv::COLOR_HLS2BGR);
         }},
        {"Darken (fade 240)", "darken", none, "src.convertTo(dst, -1, 240/255.)",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) { cv::Mat o = rows(d, r0, r1); rows(s, r0, r1).convertTo(o, -1, 240.0 / 255.0); }},
        {"Resample to 3000 x 2000", "resample", down, "cv::resize(src, dst, {3000, 2000}, INTER_LINEAR)",
         [&](const cv::Mat& s, cv::Mat&, int r0, int r1) {
             cv::Mat o;
             cv::resize(rows(s, r0, r1), o, {3000, (r1 - r0) / 2}, 0, 0, cv::INTER_LINEAR);
         }},
        {"Resample to 9000 x 6000", "resample", up, "cv::resize(src, dst, {9000, 6000}, INTER_LINEAR)",
         [&](const cv::Mat& s, cv::Mat&, int r0, int r1) {
             cv::Mat o;
             cv::resize(rows(s, r0, r1), o, {9000, (r1 - r0) * 3 / 2}, 0, 0, cv::INTER_LINEAR);
         }},
        {"Add images", "add", add, "cv::addWeighted(src, 1, second, 1, 0, dst)",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) {
             cv::Mat o = rows(d, r0, r1);
             cv::addWeighted(rows(s, r0, r1), 1.0, rows(second, r0, r1), 1.0, 0.0, o);
         }},
        {"Darkest", "darkest", dark, "cv::min(src, second, dst)",
         [&](const cv::Mat& s, cv::Mat& d, int r0, int r1) { cv::Mat o = rows(d, r0, r1); cv::min(rows(s, r0, r1), rows(second, r0, r1), o); }},
        {"Noise 20%", "noise", none, "(no OpenCV call; memcpy shown)", nullptr},
        {"Black and white", "bw", none, "(no OpenCV call)", nullptr},
        {"Apply palette (216ie)", "palette", none, "(no OpenCV call)", nullptr},
    };

    auto restore = [&] {
        if (cPicture.Width() != kWidth || cPicture.Height() != kHeight) {
            cPicture = test::copyOf(cInput);
            cWork = test::copyOf(cInput);
        }
        std::memcpy(cPicture.DIBSectionBitsPtr(), cInput.DIBSectionBitsPtr(), cInput.ByteSize());
    };
    const std::size_t uBytes = cInput.ByteSize();
    std::vector<std::uint8_t> copy(uBytes);
    const double dMemcpy1 = medianMs([] {}, [&] { std::memcpy(copy.data(), cInput.DIBSectionBitsPtr(), uBytes); });
    const double dMemcpyN = medianMs([] {}, [&] {
        onRowStrips(kHeight, [&](int r0, int r1) {
            const std::size_t uStride = static_cast<std::size_t>(cInput.BytesPerScanLine());
            std::memcpy(copy.data() + r0 * uStride, cInput.DIBSectionBitsPtr() + r0 * uStride, (r1 - r0) * uStride);
        });
    });

    std::printf("%-26s %9s %9s %9s %9s %8s %8s  %s\n", "operation", "T 1 thr", "T all", "CV 1 thr", "CV split", "ratio 1",
                "ratio N", "OpenCV call");
    std::printf("%-26s %9s %9s %9.1f %9.1f %8s %8s  %s\n", "memcpy of the picture", "", "", dMemcpy1, dMemcpyN, "", "",
                "std::memcpy (split: one row strip per core)");
    for (const Row& row : table) {
        const OperationInfo* op = findOperation(row.sWord);
        OpArgs args = row.args;
        if (row.sWord == "palette") args.sPaletteFile = TINTOREL_PALETTE_FILE;
        double dT[2];
        for (int i = 0; i < 2; ++i) {
            cImageProcessDIB cEngine;
            cEngine.SetThreadCount(i == 0 ? 1 : 0);
            dT[i] = medianMs(restore, [&] { op->run(*op, {cEngine, cPicture, cWork}, args); });
        }
        double dCv1 = dMemcpy1, dCvN = dMemcpyN;
        if (row.openCv) {
            dCv1 = medianMs([] {}, [&] { row.openCv(src, dst, 0, kHeight); });
            dCvN = medianMs([] {}, [&] { onRowStrips(kHeight, [&](int r0, int r1) { row.openCv(src, dst, r0, r1); }); });
        }
        std::printf("%-26s %9.1f %9.1f %9.1f %9.1f %8.2f %8.2f  %s\n", row.sName.c_str(), dT[0], dT[1], dCv1, dCvN,
                    dT[0] / dCv1, dT[1] / dCvN, row.sOpenCv.c_str());
    }
    return 0;
}
