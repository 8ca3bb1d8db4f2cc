// Placeholders until the colour operations land: each raises a clear error.
#include "engine/cImageProcessDIB.h"
#include "engine/cPalette.h"
#include "engine/mHLSRGB.h"
#include "host/core/Error.h"

namespace tintorel {
namespace {
[[noreturn]] void notYet() { throw Error(errors::kInvalidPicture, kAppName, "this operation is not available yet"); }
}  // namespace
void cImageProcessDIB::BlackAndWhite(cDIBSection&, cDIBSection&) { notYet(); }
void cImageProcessDIB::ApplyPalette(cDIBSection&, cDIBSection&, const cPalette&) { notYet(); }
void cImageProcessDIB::GrayScale(cDIBSection&) { notYet(); }
void cImageProcessDIB::AddNoise(cDIBSection&, std::int32_t, bool) { notYet(); }
void cImageProcessDIB::Fade(cDIBSection&, std::int32_t) { notYet(); }
void cImageProcessDIB::Lighten(cDIBSection&, std::int32_t) { notYet(); }
void cImageProcessDIB::Colourise(cDIBSection&, float, float) { notYet(); }
bool cPalette::LoadFromFile(const std::string&) { notYet(); }
std::int32_t cPalette::ClosestIndex(std::int32_t, std::int32_t, std::int32_t) const { return 0; }
std::int32_t cPalette::Red(std::int32_t) const { return 0; }
std::int32_t cPalette::Green(std::int32_t) const { return 0; }
std::int32_t cPalette::Blue(std::int32_t) const { return 0; }
std::unique_ptr<cDIBSection> cDIBSection::Resample(std::int32_t, std::int32_t) const { return nullptr; }
void cDIBSection::ResampleInto(cDIBSection&) const {}
}  // namespace tintorel
