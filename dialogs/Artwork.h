#pragma once

// The program's own artwork, drawn by code: the maker's logo for the about box and the
// application's icon, which the main window, the dialogs and the about box show.

#include <QIcon>
#include <QImage>

namespace tintorel {

inline constexpr int kLogoWidth = 169;
inline constexpr int kLogoHeight = 44;
inline constexpr int kIconSize = 44;

// The maker's logo: "Corvantis" beside a prism of colour on black, 169 x 44.
QImage CorvantisLogo();
// The application's icon: a wheel of saturated hues behind a crisp lens, 44 x 44; the
// sharp edges show the about box's softening well.
QImage TintorelIconImage();
// The icon at the sizes a window system asks for.
QIcon TintorelIcon();

}  // namespace tintorel
