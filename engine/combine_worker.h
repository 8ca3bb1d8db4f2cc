#pragma once

#include <cstdint>

#include "engine/cImageProcessDIB.h"

namespace tintorel {

// The combinations of two pictures: this file's worker also defines cImageProcessDIB's
// AddLightest, AddDarkest and AddImages.

// A document's combination with a second picture of its own size: cPicture is combined with
// a copy of cSecond (lType, a CombinationType: Add: AddImages(copy, cPicture, lMultiplier2,
// lOffset2 x 3, lMultiplier1, lOffset1 x 3); Darkest: AddLightest; Lightest: AddDarkest), with
// cWork as scratch space.
// The plain sequence, the reference, copies cSecond into cWork and combines cPicture with
// cWork; it runs on the scalar reference target, for buffers of unequal size and for any
// other type (the copy alone). Otherwise the rows of cSecond are combined as they are and
// cWork is left as it was; a picture combined with itself is combined from a copy in cWork.
void CopyAndCombine(cImageProcessDIB& cEngine, const cDIBSection& cSecond, cDIBSection& cWork, cDIBSection& cPicture,
                    std::int32_t lType, std::int32_t lMultiplier1, std::int32_t lOffset1, std::int32_t lMultiplier2,
                    std::int32_t lOffset2);

}  // namespace tintorel
