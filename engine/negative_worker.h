#pragma once

#include "engine/cImageProcessDIB.h"

namespace tintorel {

// The document's negative image: the picture becomes 255 - picture. The plain sequence, the
// reference on the scalar target, computes it into the work buffer (AddImages with multiplier
// -1 and offsets -255) and copies it back; otherwise the picture is inverted in place in one
// pass and the work buffer, scratch space, is left as it was. Raises the engine's errors for
// buffers without pixels or of unequal size before touching either.
void NegativeImage(cImageProcessDIB& cEngine, cDIBSection& cPicture, cDIBSection& cWork);

}  // namespace tintorel
