#pragma once

// How this platform maps the layouts' units and the stored colours onto Qt.
//
// Layouts are designed in twips (1/1440 inch). A twip count becomes pixels by integer division
// by the screen's twips per pixel, p = 1440 / the screen's logical dots per inch (15 at
// 96 dpi). "Pixels" here are Qt's device-independent pixels; pictures are drawn at one device
// pixel per picture pixel on top of that (see the image view).
//
// Colours are 32-bit values: 0x00BBGGRR for a red-green-blue colour, and
// 0x80000000 + an index for a system colour, which maps to a role of the application palette.

#include <cstdint>
#include <optional>

#include <QColor>

class QWidget;

namespace tintorel {

using OLE_COLOR = std::uint32_t;

// System colour indexes that the program names.
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr OLE_COLOR kSystemColourFlag = 0x80000000u;

// Twips per pixel of the screen that pWidget is on (the primary screen for nullptr).
int TwipsPerPixelX(const QWidget* pWidget = nullptr);
int TwipsPerPixelY(const QWidget* pWidget = nullptr);

// The palette colour that stands for system colour iIndex (0 to 24), or nothing.
std::optional<QColor> SystemColour(int iIndex);

// 0x00BBGGRR and back.
std::int32_t ColorRefFromQColor(const QColor& cColour);
QColor QColorFromColorRef(std::int32_t lColorRef);

// A colour value as a red-green-blue value: a system colour through the palette, a plain
// colour as it is; -1 when the value names no colour.
std::int32_t TranslateColour(OLE_COLOR oColour);

}  // namespace tintorel
