/*
 * Makes the PNG and JPEG rows of the comparison and the synthetic picture they work on. codecRows
 * writes one encoded file per format into the temporary directory, prints the sizes each encoder
 * gives, and returns rows whose functions build a Side only when called with a thread count. The
 * timed work runs later still, so both the picture and the files written here must still exist
 * then. The helpers above it wrap the picture's own buffer for OpenCV, Qt and Tintorel's encoders,
 * so that no conversion enters the timings.
 */
#include "codec_rows.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/qt/JpegEncoder.h"
#include "host/qt/PngEncoder.h"
#include "host/qt/QtPictureLoader.h"

namespace tintorel::bench {

namespace {

// The Mat is only a header over the section's pixels: nothing is copied, so it must not outlive c.
// Passing BytesPerScanLine as the step lets rows carry padding.
cv::Mat matOf(const cDIBSection& c) {
    return cv::Mat(c.Height(), c.Width(), CV_8UC3, c.DIBSectionBitsPtr(), static_cast<std::size_t>(c.BytesPerScanLine()));
}

// Like matOf, this borrows the pixels instead of copying them; Format_BGR888 matches their byte
// order.
QImage imageOf(const cDIBSection& c) {
    return QImage(c.DIBSectionBitsPtr(), c.Width(), c.Height(), c.BytesPerScanLine(), QImage::Format_BGR888);
}

// The settings as each library takes them.
std::vector<int> openCvParams(const char* pFormat, const CodecSettings& s) {
    if (std::string(pFormat) == "png") return {cv::IMWRITE_PNG_COMPRESSION, s.iPngLevel};
    return {cv::IMWRITE_JPEG_QUALITY, s.iJpegQuality};
}

void setQtParams(QImageWriter& writer, const char* pFormat, const CodecSettings& s) {
    // The PNG branch inverts Qt's formula, and the + 8 rounds the division up so that Qt's
    // truncation lands on the level asked for. Level 1 gives (91 + 8) / 9 = 11, so quality 89, and
    // Qt computes 11 * 9 / 91 = 1; rounding down would give 10 and then level 0.
    if (std::string(pFormat) == "png")
        // Qt's PNG writer takes a quality q and gives zlib the level (100 - q) * 9 / 91.
        writer.setQuality(100 - (s.iPngLevel * 91 + 8) / 9);
    else
        writer.setQuality(s.iJpegQuality);
}

QByteArray qtEncode(const QImage& image, const char* pFormat, const CodecSettings& s) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, pFormat);
    setQtParams(writer, pFormat, s);
    if (!writer.write(image)) throw std::runtime_error("Qt could not write " + std::string(pFormat));
    return bytes;
}

// Tintorel's encoders (PNG rows filtered, JPEG strips coded, on iThreads threads); returns
// the encoded size.
std::size_t tintorelEncode(const cDIBSection& c, const char* pFormat, const CodecSettings& s, int iThreads) {
    const hostqt::BgrPixels pixels{c.DIBSectionBitsPtr(), c.Width(), c.Height(), static_cast<std::size_t>(c.BytesPerScanLine()), true};
    if (std::string(pFormat) == "png") return hostqt::EncodePng(pixels, s.iPngLevel, iThreads).size();
    return hostqt::EncodeJpeg(pixels, s.iJpegQuality, iThreads).size();
}

std::vector<std::uint8_t> readFile(const std::string& sPath) {
    std::ifstream in(sPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

cDIBSection makePhotoLikePicture(std::int32_t lWidth, std::int32_t lHeight) {
    cDIBSection c;
    c.Create(lWidth, lHeight);
    // Broad waves across and down, a different mix per channel, and grain from a small LCG.
    std::vector<float> across(std::size_t(lWidth) * 3), down(std::size_t(lHeight) * 3);
    // The sines and cosines are worked out once per column and once per row, three channels each,
    // so that the pixel loop below only has to add them.
    for (std::int32_t x = 0; x < lWidth; ++x)
        for (int k = 0; k < 3; ++k)
            across[std::size_t(x) * 3 + k] = 50.0f * std::sin(float(x) / (300.0f + 70.0f * float(k)) + float(k));
    for (std::int32_t y = 0; y < lHeight; ++y)
        for (int k = 0; k < 3; ++k)
            down[std::size_t(y) * 3 + k] = 40.0f * std::cos(float(y) / (250.0f + 90.0f * float(k)) * float(k + 1));
    // The fixed seed gives the same picture on each run, so file sizes and timings can be compared
    // between runs.
    std::uint32_t uState = 12345;
    for (std::int32_t y = 0; y < lHeight; ++y) {
        // Each row starts from its own offset, which skips any padding at the end of the row
        // before.
        std::uint8_t* p = c.DIBSectionBitsPtr() + std::size_t(y) * std::size_t(c.BytesPerScanLine());
        for (std::int32_t x = 0; x < lWidth; ++x)
            for (int k = 0; k < 3; ++k) {
                // The state wraps modulo 2^32. Its top three bits give 0 to 7, so the grain runs
                // from -3.5 to 3.5. With waves of at most 50 and 40 around 128, f stays between
                // 34.5 and 221.5, and the clamp below acts only if these amplitudes are raised.
                uState = uState * 1664525u + 1013904223u;
                const float fGrain = float(uState >> 29) - 3.5f;
                const float f = 128.0f + across[std::size_t(x) * 3 + k] + down[std::size_t(y) * 3 + k] + fGrain;
                *p++ = static_cast<std::uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, f))));
            }
    }
    return c;
}

// The encode rows keep a reference to cPhoto, so the caller must keep the picture alive and in
// place until the last row has run.
std::vector<CompareRow> codecRows(const cDIBSection& cPhoto, const CodecSettings& settings) {
    std::vector<CompareRow> rows;
    const char* pTemp = std::getenv("TMPDIR");
    const std::string sDir = pTemp && *pTemp ? pTemp : "/tmp";
    for (const char* pFormat : {"png", "jpg"}) {
        const std::string sExt = std::string(".") + pFormat;
        const std::string sLabel = std::string(pFormat) == "png" ? "PNG" : "JPEG";
        const std::string sSettings = std::string(pFormat) == "png"
                                          ? "level " + std::to_string(settings.iPngLevel)
                                          : "quality " + std::to_string(settings.iJpegQuality) + ", 4:2:0";
        const std::vector<int> params = openCvParams(pFormat, settings);

        // One file, written by OpenCV, decoded by both.
        auto file = std::make_shared<std::vector<std::uint8_t>>();
        cv::imencode(sExt, matOf(cPhoto), *file, params);
        const std::string sPath = sDir + "/tintorel_compare_photo" + sExt;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a decoder opens it.
        std::ofstream(sPath, std::ios::binary).write(reinterpret_cast<const char*>(file->data()), std::streamsize(file->size()));
        std::printf("%s %s: OpenCV writes %zu bytes, Tintorel %zu bytes (Qt's writer %lld)\n", sLabel.c_str(), sSettings.c_str(), file->size(),
                    tintorelEncode(cPhoto, pFormat, settings, 0), static_cast<long long>(qtEncode(imageOf(cPhoto), pFormat, settings).size()));

        rows.push_back({sLabel + " decode", "cv::imdecode(file bytes, IMREAD_COLOR)",
                        [sPath](int) {
                            // The loader is made with the Side, outside the timed work, and then
                            // reused by each run.
                            auto loader = std::make_shared<hostqt::QtPictureLoader>();
                            return Side{{}, [loader, sPath] { (void)loader->Load(sPath); }};
                        },
                        [sPath](int) {
                            return Side{{}, [sPath] {
                                            // Reading the file is part of the timed work here,
                                            // because the other side is also given a path and not
                                            // bytes.
                                            const std::vector<std::uint8_t> bytes = readFile(sPath);
                                            (void)cv::imdecode(bytes, cv::IMREAD_COLOR);
                                        }};
                        }});
        rows.push_back({sLabel + " encode", "cv::imencode(" + sExt + ", " + sSettings + ")",
                        [&cPhoto, pFormat, settings](int iThreads) {
                            return Side{{}, [&cPhoto, pFormat, settings, iThreads] {
                                            (void)tintorelEncode(cPhoto, pFormat, settings, iThreads);
                                        }};
                        },
                        [&cPhoto, sExt, params](int) {
                            return Side{{}, [&cPhoto, sExt, params] {
                                            // The output vector is new on each run, so its
                                            // allocation is timed too.
                                            std::vector<std::uint8_t> out;
                                            cv::imencode(sExt, matOf(cPhoto), out, params);
                                        }};
                        }});
    }
    return rows;
}

}  // namespace tintorel::bench
