#pragma once

#include "engine/cImageProcessDIB.h"

namespace tintorel {

// The document's negative image: the work buffer receives 255 - picture (AddImages with
// multiplier -1 and offsets -255), then the picture a copy of the work buffer. Done in one
// pass over each band of rows, both buffers written while the band is in the cache; the
// plain two-pass sequence on the scalar reference target. Raises the engine's errors for
// buffers without pixels or of unequal size before touching either.
void NegativeImage(cImageProcessDIB& cEngine, cDIBSection& cPicture, cDIBSection& cWork);

}  // namespace tintorel
