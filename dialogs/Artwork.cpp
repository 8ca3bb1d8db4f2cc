#include "dialogs/Artwork.h"

#include <QFont>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "dialogs/frmColourise.h"

namespace tintorel {
namespace {

// Six wedges of the hue circle, red at the top, going round through yellow, green, cyan,
// blue and magenta.
void drawHueWheel(QPainter& cPainter, const QRectF& cBox) {
    for (int i = 0; i < 6; ++i) {
        cPainter.setBrush(SaturatedHue(static_cast<float>(i)));
        cPainter.drawPie(cBox, (90 - 60 * i) * 16, -60 * 16);
    }
}

}  // namespace

QImage TintorelIconImage() {
    QImage cImage(kIconSize, kIconSize, QImage::Format_RGB32);
    cImage.fill(Qt::black);
    QPainter cPainter(&cImage);
    cPainter.setRenderHint(QPainter::Antialiasing, false);
    cPainter.setPen(Qt::NoPen);
    drawHueWheel(cPainter, QRectF(2, 2, 40, 40));
    // A white ring and a dark lens with a bright glint: hard edges for the blur to eat.
    cPainter.setBrush(Qt::white);
    cPainter.drawEllipse(QRectF(11, 11, 22, 22));
    cPainter.setBrush(QColor(24, 24, 40));
    cPainter.drawEllipse(QRectF(14, 14, 16, 16));
    cPainter.setBrush(Qt::white);
    cPainter.drawRect(QRectF(17, 17, 4, 4));
    // A "T" cut into the bottom right, the program's initial.
    cPainter.setBrush(Qt::white);
    cPainter.drawRect(QRectF(30, 33, 12, 3));
    cPainter.drawRect(QRectF(34, 33, 4, 10));
    return cImage;
}

QIcon TintorelIcon() {
    QIcon cIcon;
    const QImage cBase = TintorelIconImage();
    for (int iSize : {16, 22, 32, 44, 64})
        cIcon.addPixmap(QPixmap::fromImage(iSize == kIconSize ? cBase
                                                               : cBase.scaled(iSize, iSize, Qt::IgnoreAspectRatio,
                                                                              Qt::SmoothTransformation)));
    return cIcon;
}

QImage CorvantisLogo() {
    QImage cImage(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    cImage.fill(Qt::black);
    QPainter cPainter(&cImage);
    cPainter.setRenderHint(QPainter::Antialiasing, true);
    cPainter.setRenderHint(QPainter::TextAntialiasing, true);

    // A prism splitting a white ray into a fan of colours.
    cPainter.setPen(QPen(Qt::white, 2));
    cPainter.drawLine(QPointF(0, 30), QPointF(14, 22));
    for (int i = 0; i < 6; ++i) {
        cPainter.setPen(QPen(SaturatedHue(static_cast<float>(i) * 0.8f), 2));
        cPainter.drawLine(QPointF(26, 20 + i), QPointF(40, 10 + 5 * i));
    }
    QPainterPath cPrism;
    cPrism.moveTo(20, 6);
    cPrism.lineTo(32, 34);
    cPrism.lineTo(8, 34);
    cPrism.closeSubpath();
    cPainter.setPen(QPen(QColor(220, 230, 255), 1.5));
    cPainter.setBrush(QColor(60, 70, 110));
    cPainter.drawPath(cPrism);

    // The name, in a warm gradient, and a line beneath it.
    QFont cFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    cFont.setStyleHint(QFont::SansSerif);
    cFont.setPixelSize(22);
    cFont.setBold(true);
    cPainter.setFont(cFont);
    QLinearGradient cWarm(44, 0, 168, 0);
    cWarm.setColorAt(0.0, QColor(255, 210, 60));
    cWarm.setColorAt(0.5, QColor(255, 120, 40));
    cWarm.setColorAt(1.0, QColor(230, 40, 90));
    cPainter.setPen(QPen(QBrush(cWarm), 1));
    cPainter.drawText(QRectF(44, 2, 125, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Corvantis"));
    cPainter.setPen(Qt::NoPen);
    cPainter.setBrush(QBrush(cWarm));
    cPainter.drawRect(QRectF(46, 34, 118, 3));
    return cImage;
}

}  // namespace tintorel
