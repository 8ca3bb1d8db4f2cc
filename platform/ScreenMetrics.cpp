/*
 * Works out twips per pixel from a screen's logical resolution and moves colours between Qt's form
 * and packed 32-bit values. The resolution functions choose a screen, assume 96 dpi when there is
 * none, and share one rounding helper. TranslateColour takes a system colour through the role
 * table and the application palette and then packs it, while a plain colour passes through
 * unchanged. Nothing is cached here, so a later call picks up a changed screen or palette.
 */
#include "platform/ScreenMetrics.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace tintorel {
namespace {

// 1440 / dpi rounded to the nearest whole number: 96 gives 15, 144 gives 10, and 110 gives 13
// (from 13.09). The result is at least 1, so a caller can divide by it.
int twipsPerPixel(qreal rDpi) {
    if (rDpi <= 0) return 15;
    const int p = qRound(1440.0 / rDpi);
    // Above 2880 dpi the quotient is under one half and rounds to 0.
    return p > 0 ? p : 1;
}

// May return nullptr when the application has no screen, which is why both callers test the
// result.
const QScreen* screenOf(const QWidget* pWidget) {
    if (pWidget != nullptr && pWidget->screen() != nullptr) return pWidget->screen();
    return QGuiApplication::primaryScreen();
}

}  // namespace

int TwipsPerPixelX(const QWidget* pWidget) {
    const QScreen* pScreen = screenOf(pWidget);
    return twipsPerPixel(pScreen != nullptr ? pScreen->logicalDotsPerInchX() : 96.0);
}

int TwipsPerPixelY(const QWidget* pWidget) {
    const QScreen* pScreen = screenOf(pWidget);
    return twipsPerPixel(pScreen != nullptr ? pScreen->logicalDotsPerInchY() : 96.0);
}

std::optional<QColor> SystemColour(int iIndex) {
    // The window system's colour indexes, each given the palette role that plays its part.
    struct Role {
        QPalette::ColorGroup eGroup;
        QPalette::ColorRole eRole;
    };
    static constexpr Role kRoles[] = {
        {QPalette::Active, QPalette::Mid},              // 0 scroll bar
        {QPalette::Active, QPalette::Dark},             // 1 desktop
        {QPalette::Active, QPalette::Highlight},        // 2 active caption
        {QPalette::Inactive, QPalette::Mid},            // 3 inactive caption
        {QPalette::Active, QPalette::Window},           // 4 menu
        {QPalette::Active, QPalette::Base},             // 5 window
        {QPalette::Active, QPalette::Shadow},           // 6 window frame
        {QPalette::Active, QPalette::WindowText},       // 7 menu text
        {QPalette::Active, QPalette::Text},             // 8 window text
        {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
        {QPalette::Active, QPalette::Window},           // 10 active border
        {QPalette::Inactive, QPalette::Window},         // 11 inactive border
        {QPalette::Active, QPalette::Dark},             // 12 application workspace
        {QPalette::Active, QPalette::Highlight},        // 13 highlight
        {QPalette::Active, QPalette::HighlightedText},  // 14 highlighted text
        {QPalette::Active, QPalette::Button},           // 15 button face
        {QPalette::Active, QPalette::Dark},             // 16 button shadow
        {QPalette::Disabled, QPalette::Text},           // 17 gray text
        {QPalette::Active, QPalette::ButtonText},       // 18 button text
        {QPalette::Inactive, QPalette::WindowText},     // 19 inactive caption text
        {QPalette::Active, QPalette::Light},            // 20 button highlight
        {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
        {QPalette::Active, QPalette::Midlight},         // 22 3-D light
        {QPalette::Active, QPalette::ToolTipText},      // 23 tool tip text
        {QPalette::Active, QPalette::ToolTipBase},      // 24 tool tip background
    };
    // The table's position is the colour index, so entries must not be reordered; index 25 is the
    // first one past the end.
    if (iIndex < 0 || iIndex >= static_cast<int>(std::size(kRoles))) return std::nullopt;
    const QPalette cPalette = QGuiApplication::palette();
    return cPalette.color(kRoles[iIndex].eGroup, kRoles[iIndex].eRole);
}

std::int32_t ColorRefFromQColor(const QColor& cColour) {
    // A QColor may be held in another model such as HSV, so it is converted before its parts are
    // read. Red goes in the low byte: red 0x12, green 0x34, blue 0x56 give 0x00563412. Alpha is
    // dropped and the top byte stays 0, so the result cannot be mistaken for -1.
    const QColor c = cColour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
                                     static_cast<std::uint32_t>(c.blue()) << 16);
}

// The top byte is ignored, so -1 would come out as white; test for it before converting.
QColor QColorFromColorRef(std::int32_t lColorRef) {
    const auto u = static_cast<std::uint32_t>(lColorRef);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

std::int32_t TranslateColour(OLE_COLOR oColour) {
    if ((oColour & kSystemColourFlag) != 0) {
        // Only the low byte may hold the index: 0x8000000D is index 13, while 0x80000100 is
        // refused instead of being read as index 0.
        if ((oColour & 0x7FFFFF00u) != 0) return -1;
        const std::optional<QColor> c = SystemColour(static_cast<int>(oColour & 0xFFu));
        return c ? ColorRefFromQColor(*c) : -1;
    }
    if ((oColour & 0xFF000000u) != 0) return -1;
    return static_cast<std::int32_t>(oColour);
}

}  // namespace tintorel
