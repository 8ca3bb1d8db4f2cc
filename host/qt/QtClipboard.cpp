/*
 * Carries pictures between the core's packed 24-bit bitmaps and the desktop clipboard, with QImage
 * in between. Outgoing pictures are checked, copied into a QImage and handed to Qt; incoming ones
 * go through PlainFromImage, which flattens transparency first. No state is kept between calls,
 * since the clipboard is fetched from QGuiApplication wherever it is needed.
 */
#include "host/qt/QtClipboard.h"

#include <cstring>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace tintorel::hostqt {

bool QtClipboard::Open() { return QGuiApplication::clipboard() != nullptr; }

void QtClipboard::Empty() { QGuiApplication::clipboard()->clear(); }

bool QtClipboard::SetBitmap(const host::PlainBitmap& cPicture) {
    if (cPicture.lWidth <= 0 || cPicture.lHeight <= 0) return false;
    const std::size_t uRow = static_cast<std::size_t>(cPicture.lWidth) * 3;
    // Keeps the copy below inside the buffer: a 10 by 2 picture needs 30 * 2 = 60 bytes. A longer
    // buffer passes and its tail is ignored.
    if (cPicture.bgr.size() < uRow * static_cast<std::size_t>(cPicture.lHeight)) return false;
    QImage cImage(cPicture.lWidth, cPicture.lHeight, QImage::Format_BGR888);
    if (cImage.isNull()) return false;
    // Row by row, because QImage aligns scan lines to 4 bytes while bgr is packed: at width 5 a
    // row is 15 bytes here and 16 there.
    for (std::int32_t y = 0; y < cPicture.lHeight; ++y)
        std::memcpy(cImage.scanLine(y), cPicture.bgr.data() + uRow * static_cast<std::size_t>(y), uRow);
    QGuiApplication::clipboard()->setImage(cImage.convertToFormat(QImage::Format_RGB32));
    return true;
}

bool QtClipboard::GetBitmap(host::PlainBitmap& cPicture) {
    const QMimeData* pData = QGuiApplication::clipboard()->mimeData();
    if (pData == nullptr || !pData->hasImage()) return false;
    return PlainFromImage(QGuiApplication::clipboard()->image(), cPicture);
}

bool PlainFromImage(QImage cImage, host::PlainBitmap& cPicture) {
    if (cImage.isNull()) return false;
    // Transparent pixels come out as drawn over black, as the picture loader gives them.
    if (cImage.hasAlphaChannel()) {
        // Premultiplied colours are the colours over black; only the alpha has to go.
        cImage = cImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage cOpaque(cImage.size(), QImage::Format_RGB32);
        for (int y = 0; y < cImage.height(); ++y) {
            auto* pSrc = reinterpret_cast<const QRgb*>(cImage.constScanLine(y));
            auto* pDst = reinterpret_cast<QRgb*>(cOpaque.scanLine(y));
            // RGB32 expects 0xFF in the top byte. Half-transparent white, premultiplied to
            // 0x80808080, becomes the grey 0xFF808080.
            for (int x = 0; x < cImage.width(); ++x) pDst[x] = pSrc[x] | 0xFF000000u;
        }
        cImage = cOpaque;
    }
    cImage = cImage.convertToFormat(QImage::Format_BGR888);
    cPicture.lWidth = cImage.width();
    cPicture.lHeight = cImage.height();
    const std::size_t uRow = static_cast<std::size_t>(cPicture.lWidth) * 3;
    cPicture.bgr.resize(uRow * static_cast<std::size_t>(cPicture.lHeight));
    for (int y = 0; y < cImage.height(); ++y)
        std::memcpy(cPicture.bgr.data() + uRow * static_cast<std::size_t>(y), cImage.constScanLine(y), uRow);
    return true;
}

// Open acquires nothing, so there is nothing to release.
void QtClipboard::Close() {}

void InstallQtClipboard() {
    // Static, because the core is given only a pointer, which must stay valid after this returns.
    static QtClipboard s_clipboard;
    host::SetClipboard(&s_clipboard);
}

}  // namespace tintorel::hostqt
