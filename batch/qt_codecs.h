#pragma once

namespace tintorel::batch {

// Installs, once at start-up before any thread runs, the program's picture loader (one
// QtPictureLoader on each thread, so that a warning stays with its own load), the decoder of
// standard input and the formats Qt writes besides the bitmap.
void InstallQtCodecs();

}  // namespace tintorel::batch
