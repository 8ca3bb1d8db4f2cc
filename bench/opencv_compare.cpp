// Tintorel's engine against the nearest OpenCV calls, in one process, on the same 6000 x 4000
// picture: each Tintorel operation as its menu command runs it, with the engine at N threads,
// against OpenCV at cv::setNumThreads(N), and memcpy of the picture (split into N row strips)
// as the memory floor; a history step against a memcpy into new memory; then PNG and JPEG
// decoding and encoding of a photo-like picture.
// A row's two sides run interleaved (A B A B ...). Prints milliseconds, medians with their
// spread (min-max), and the ratios Tintorel / OpenCV.
//
//   tintorel_compare [--threads N[,N...]] [--runs R] [--only TEXT] [--png-level L] [--jpeg-quality Q]
//
// --threads: the thread counts, one table each (default 1 and all cores); --only: the rows
// whose name contains TEXT (may be given more than once).
#include <QCoreApplication>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "codec_rows.h"
#include "compare_row.h"
#include "compare_timing.h"
#include "documents/DocumentHistory.h"
#include "engine/OperationTable.h"
#include "host/core/large_memory.h"
#include "host/core/thread_pool.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;
using bench::CompareRow;
using bench::Side;

// Runs f(r0, r1) on iThreads row strips, one thread each (on the calling thread for one).
void onRowStrips(int iRows, int iThreads, const std::function<void(int, int)>& f) {
    if (iThreads == 1) return f(0, iRows);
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
    std::optional<OperationParams> params;   // nothing: the declared values
    std::string sOpenCv;     // the OpenCV call, as written
    std::function<void()> openCv;   // nullptr: memcpy stands in
};

struct Options {
    std::vector<int> threads;
    int iRuns = 5;
    std::vector<std::string> only;
    bench::CodecSettings codec;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: tintorel_compare [--threads N[,N...]] [--runs R] [--only TEXT] [--png-level L] "
                         "[--jpeg-quality Q]\n");
    std::exit(2);
}

int positive(const char* p, int iMax) {
    char* pEnd = nullptr;
    const long l = std::strtol(p, &pEnd, 10);
    if (pEnd == p || *pEnd != '\0' || l < 0 || l > iMax) usage();
    return static_cast<int>(l);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (i + 1 >= argc) usage();
        const char* pValue = argv[++i];
        if (s == "--threads") {
            std::stringstream list(pValue);
            for (std::string sItem; std::getline(list, sItem, ',');) o.threads.push_back(std::max(1, positive(sItem.c_str(), 1024)));
        } else if (s == "--runs") {
            o.iRuns = std::max(1, positive(pValue, 1000));
        } else if (s == "--only") {
            o.only.emplace_back(pValue);
        } else if (s == "--png-level") {
            o.codec.iPngLevel = positive(pValue, 9);
        } else if (s == "--jpeg-quality") {
            o.codec.iJpegQuality = std::max(1, positive(pValue, 100));
        } else {
            usage();
        }
    }
    if (o.threads.empty()) o.threads = {1, static_cast<int>(detail::CoreCount())};
    return o;
}

bool wanted(const Options& o, const std::string& sName) {
    if (o.only.empty()) return true;
    return std::any_of(o.only.begin(), o.only.end(), [&](const std::string& s) { return sName.find(s) != std::string::npos; });
}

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
    KernelParams k{Kernel(lSize), lSize * lSize};
    const std::int32_t n = lSize / 2;
    for (std::int32_t x = -n; x <= n; ++x)
        for (std::int32_t y = -n; y <= n; ++y) k.cKernel.At(x, y) = 1;
    return k;
}



}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);   // Qt's image format plugins
    const Options options = parse(argc, argv);
    std::printf("OpenCV %s\n", CV_VERSION);
    std::istringstream info(cv::getBuildInformation());
    for (std::string sLine; std::getline(info, sLine);)
        if (sLine.find("CPU/HW features") != std::string::npos || sLine.find("Baseline") != std::string::npos ||
            sLine.find("Dispatched code") != std::string::npos || sLine.find("requested") != std::string::npos ||
            sLine.find("Parallel framework") != std::string::npos)
            std::printf("  %s\n", sLine.c_str());
    std::printf("Cores: %u; picture %d x %d, 24-bit; %d interleaved runs a side; milliseconds, median (min-max)\n\n",
                detail::CoreCount(), kWidth, kHeight, options.iRuns);

    const cDIBSection cInput = test::makeNoisePicture(kWidth, kHeight, 1);
    const cDIBSection cSecond = test::makeNoisePicture(kWidth, kHeight, 2);
    cDIBSection cPicture = test::copyOf(cInput), cWork = test::copyOf(cInput);
    auto matOf = [](const cDIBSection& c) {
        return cv::Mat(c.Height(), c.Width(), CV_8UC3, c.DIBSectionBitsPtr(), static_cast<std::size_t>(c.BytesPerScanLine()));
    };
    const cv::Mat src = matOf(cInput), second = matOf(cSecond);
    // Outputs and intermediates are made once and reused, as a program calling OpenCV in a
    // loop would: fresh memory would add the system's page clearing to OpenCV's side.
    cv::Mat dst(kHeight, kWidth, CV_8UC3), hls(kHeight, kWidth, CV_8UC3), gray(kHeight, kWidth, CV_8UC1);
    cv::Mat down(2000, 3000, CV_8UC3), up(6000, 9000, CV_8UC3), nearHalf(2001, 3001, CV_8UC3);

    const std::optional<OperationParams> none;
    const OperationParams hue = HueParams{2.0f};
    const OperationParams add = CombineParams{1, nullptr, &cSecond, 1, 0, 1, 0};
    const OperationParams dark = CombineParams{2, nullptr, &cSecond};
    const OperationParams k5 = onesKernel(5), k7 = onesKernel(7), k9 = onesKernel(9);
    const OperationParams toDown = SizeParams{3000, 2000}, toUp = SizeParams{9000, 6000};
    const OperationParams toNearHalf = SizeParams{3001, 2001};
    auto customKernel = [](int iSide) { return cv::Mat(iSide, iSide, CV_32F, cv::Scalar(1.0f / float(iSide * iSide))); };
    auto filter2D = [&](cv::Mat kernel) { return [&, kernel] { cv::filter2D(src, dst, -1, kernel); }; };
    auto hlsRoundTrip = [&] {
        cv::cvtColor(src, hls, cv::COLOR_BGR2HLS);
        cv::cvtColor(hls, dst, cv::COLOR_HLS2BGR);
    };

    const std::vector<Row> table = {
        {"Blur (3 x 3 mean)", "blur", none, "cv::blur(src, dst, {3, 3})", [&] { cv::blur(src, dst, {3, 3}); }},
        {"Blur (3 x 3 mean)", "blur", none, "cv::filter2D(src, dst, -1, ones(3,3)/9)", filter2D(kernelOf(1))},
        {"Soften", "soften", none, "cv::filter2D(src, dst, -1, soften/12)", filter2D(kernelOf(3))},
        {"Sharpen", "sharpen", none, "cv::filter2D(src, dst, -1, sharpen/7)", filter2D(kernelOf(5))},
        {"Emboss", "emboss", none, "cv::filter2D(src, dst, -1, emboss)", filter2D(kernelOf(8))},
        {"Unsharp", "unsharp", none, "cv::filter2D(src, dst, -1, 2 x identity - ones(3,3)/9)", filter2D(unsharpKernel())},
        {"Custom 5 x 5", "kernel", k5, "cv::filter2D(src, dst, -1, ones(5,5)/25)", filter2D(customKernel(5))},
        {"Custom 7 x 7", "kernel", k7, "cv::filter2D(src, dst, -1, ones(7,7)/49)", filter2D(customKernel(7))},
        {"Custom 9 x 9", "kernel", k9, "cv::filter2D(src, dst, -1, ones(9,9)/81)", filter2D(customKernel(9))},
        {"Minimum", "minimum", none, "cv::erode(src, dst, 3 x 3)", [&] { cv::erode(src, dst, cv::Mat()); }},
        {"Median", "median", none, "cv::medianBlur(src, dst, 3)", [&] { cv::medianBlur(src, dst, 3); }},
        {"Maximum", "maximum", none, "cv::dilate(src, dst, 3 x 3)", [&] { cv::dilate(src, dst, cv::Mat()); }},
        {"Negative", "negative", none, "cv::bitwise_not(src, dst)", [&] { cv::bitwise_not(src, dst); }},
        {"Gray scale", "grayscale", none, "cv::cvtColor(src, gray, BGR2GRAY)", [&] { cv::cvtColor(src, gray, cv::COLOR_BGR2GRAY); }},
        {"Lighten", "lighten", none, "cv::cvtColor BGR2HLS, then HLS2BGR", hlsRoundTrip},
        {"Colourise", "colourise", hue, "cv::cvtColor BGR2HLS, then HLS2BGR", hlsRoundTrip},
        {"Darken (fade 240)", "darken", none, "src.convertTo(dst, -1, 240/255.)", [&] { src.convertTo(dst, -1, 240.0 / 255.0); }},
        {"Resample to 3000 x 2000", "resample", toDown, "cv::resize(src, dst, {3000, 2000}, INTER_LINEAR)",
         [&] { cv::resize(src, down, {3000, 2000}, 0, 0, cv::INTER_LINEAR); }},
        // At exactly half the size cv::resize averages each 2 x 2 square (INTER_AREA's result, byte
        // for byte); one pixel more each way makes it blend as Tintorel does.
        {"Resample to 3001 x 2001", "resample", toNearHalf, "cv::resize(src, dst, {3001, 2001}, INTER_LINEAR)",
         [&] { cv::resize(src, nearHalf, {3001, 2001}, 0, 0, cv::INTER_LINEAR); }},
        {"Resample to 9000 x 6000", "resample", toUp, "cv::resize(src, dst, {9000, 6000}, INTER_LINEAR)",
         [&] { cv::resize(src, up, {9000, 6000}, 0, 0, cv::INTER_LINEAR); }},
        {"Add images", "add", add, "cv::addWeighted(src, 1, second, 1, 0, dst)",
         [&] { cv::addWeighted(src, 1.0, second, 1.0, 0.0, dst); }},
        {"Darkest", "darkest", dark, "cv::min(src, second, dst)", [&] { cv::min(src, second, dst); }},
        {"Noise 20%", "noise", none, "(no OpenCV call; memcpy shown)", nullptr},
        {"Black and white", "bw", none, "(no OpenCV call; memcpy shown)", nullptr},
        {"Apply palette (216ie)", "palette", none, "(no OpenCV call; memcpy shown)", nullptr},
    };

    // The buffers a resampling left are given back before the next run, so their unmapping (on
    // a thread of its own) doesn't overlap the run timed.
    auto restore = [&] {
        if (cPicture.Width() != kWidth || cPicture.Height() != kHeight) {
            cPicture = test::copyOf(cInput);
            cWork = test::copyOf(cInput);
            host::WaitForUnmapping();
        }
        std::memcpy(cPicture.DIBSectionBitsPtr(), cInput.DIBSectionBitsPtr(), cInput.ByteSize());
    };
    const std::size_t uBytes = cInput.ByteSize(), uStride = static_cast<std::size_t>(cInput.BytesPerScanLine());
    std::vector<std::uint8_t> copy(uBytes);
    auto memcpySide = [&](int iThreads) {
        return Side{{}, [&, iThreads] {
                        onRowStrips(kHeight, iThreads, [&](int r0, int r1) {
                            std::memcpy(copy.data() + r0 * uStride, cInput.DIBSectionBitsPtr() + r0 * uStride, (r1 - r0) * uStride);
                        });
                    }};
    };

    // The floor of an enlargement to 9000 x 6000: its new picture is fresh memory, which the
    // system clears page by page as the threads first write it; OpenCV's output is made once.
    cDIBSection cFresh;
    auto writeRows = [](std::uint8_t* p, std::size_t uStride, int iRows, int iThreads) {
        onRowStrips(iRows, iThreads, [&](int r0, int r1) { std::memset(p + r0 * uStride, 0x55, (r1 - r0) * uStride); });
    };
    auto freshSide = [&](int iThreads) {
        return Side{[&] {
                        cFresh = cDIBSection();
                        host::WaitForUnmapping();
                    },
                    [&, iThreads] {
                        if (!cFresh.Create(9000, 6000)) std::abort();
                        writeRows(cFresh.DIBSectionBitsPtr(), static_cast<std::size_t>(cFresh.BytesPerScanLine()), 6000, iThreads);
                    }};
    };
    auto warmSide = [&](int iThreads) {
        return Side{{}, [&, iThreads] { writeRows(up.data, up.step, 6000, iThreads); }};
    };

    // A history step as a document takes one before an operation: the copy of the picture into
    // new memory and the push, with the budget full at two steps, so that each new step also
    // gives back the oldest. Its floor is one memcpy of the picture into new memory, which the
    // system clears page by page as it is first written (the memcpy row above writes memory
    // made once). The memory given back is unmapped before the next run of either side.
    HistoryBudget cBudget{2 * cInput.ByteSize()};
    DocumentHistory cHistory{cBudget, [](cDIBSection&) {}};
    auto historySide = [&](int iThreads) {
        return Side{[] { host::WaitForUnmapping(); }, [&, iThreads] {
                        cHistory.SetCopyThreads(iThreads);
                        if (!cHistory.Begin(cInput)) std::abort();
                        cHistory.Commit(QStringLiteral("Soften"));
                    }};
    };
    cDIBSection cCopy;
    auto freshCopySide = [&](int iThreads) {
        return Side{[&] {
                        cCopy = cDIBSection();
                        host::WaitForUnmapping();
                    },
                    [&, iThreads] {
                        if (!cCopy.Create(kWidth, kHeight)) std::abort();
                        onRowStrips(kHeight, iThreads, [&](int r0, int r1) {
                            std::memcpy(cCopy.DIBSectionBitsPtr() + r0 * uStride, cInput.DIBSectionBitsPtr() + r0 * uStride,
                                        (r1 - r0) * uStride);
                        });
                    }};
    };

    std::vector<CompareRow> rows;
    rows.push_back({"memcpy of the picture", "std::memcpy (in N row strips)", memcpySide, memcpySide});
    rows.push_back({"fresh 9000 x 6000 written", "memset of the same bytes made once (in N row strips)", freshSide, warmSide});
    rows.push_back({"history step", "memcpy of the picture into new memory (in N row strips)", historySide, freshCopySide});
    for (const Row& row : table) {
        const OperationInfo& op = *findOperation(row.sWord);
        OperationCall call = row.params ? OperationCall(op, *row.params) : OperationCall(op);
        if (auto* pPalette = std::get_if<PaletteParams>(&call.Params())) pPalette->sFile = TINTOREL_PALETTE_FILE;
        rows.push_back({row.sName, row.sOpenCv,
                        [&, call](int iThreads) {
                            auto engine = std::make_shared<cImageProcessDIB>();
                            engine->SetThreadCount(iThreads);
                            return Side{restore, [&, call, engine] { call.Run({*engine, cPicture, cWork}); }};
                        },
                        row.openCv ? std::function<Side(int)>([f = row.openCv](int) { return Side{{}, f}; })
                                   : std::function<Side(int)>(memcpySide)});
    }
    const bool bCodecs = std::any_of(options.only.begin(), options.only.end(),
                                     [](const std::string& s) { return s.find("PNG") != std::string::npos || s.find("JPEG") != std::string::npos; });
    std::vector<CompareRow> codecs;
    cDIBSection cPhoto;
    if (options.only.empty() || bCodecs) {
        cPhoto = bench::makePhotoLikePicture(kWidth, kHeight);
        codecs = bench::codecRows(cPhoto, options.codec);
        rows.insert(rows.end(), codecs.begin(), codecs.end());
        std::printf("\n");
    }

    for (const int iThreads : options.threads) {
        cv::setNumThreads(iThreads);
        std::printf("At %d thread%s (Tintorel's engine; cv::setNumThreads)\n", iThreads, iThreads == 1 ? "" : "s");
        std::printf("%-26s %24s %24s %7s  %s\n", "operation", "Tintorel", "OpenCV", "ratio", "OpenCV call");
        for (const CompareRow& row : rows) {
            if (!wanted(options, row.sName)) continue;
            const bench::Pair pair = bench::timeInterleaved(row.tintorel(iThreads), row.openCv(iThreads), options.iRuns);
            std::printf("%-26s %24s %24s %7.2f  %s\n", row.sName.c_str(), bench::formatTiming(pair.a).c_str(),
                        bench::formatTiming(pair.b).c_str(), pair.a.dMedian / pair.b.dMedian, row.sOpenCv.c_str());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return 0;
}
