#include "engine/OperationTable.h"

#include <algorithm>
#include <utility>

#include "engine/cPalette.h"
#include "engine/combine_worker.h"
#include "engine/negative_worker.h"
#include "host/core/Error.h"

namespace tintorel {
namespace {

void runFilter(const OperationInfo& op, OpTarget t, const OpArgs&) {
    t.engine.SetFilterType(op.filterType);
    t.engine.ProcessImage(t.picture, t.work);
}

// Loads the kernel and its weight as the custom filter type, then filters.
void runCustomFilter(const OperationInfo& op, OpTarget t, const OpArgs& a) {
    t.engine.SetFilterType(FilterType::Custom);
    t.engine.SetFilterWeight(a.kernel.lWeight);
    t.engine.SetFilterKernel(a.kernel.cKernel);
    runFilter(op, t, a);
}

void runNegative(const OperationInfo&, OpTarget t, const OpArgs&) { NegativeImage(t.engine, t.picture, t.work); }

void runFade(const OperationInfo&, OpTarget t, const OpArgs&) { t.engine.Fade(t.picture, 240); }
void runLighten(const OperationInfo&, OpTarget t, const OpArgs&) { t.engine.Lighten(t.picture, 20); }
void runColourise(const OperationInfo&, OpTarget t, const OpArgs& a) { t.engine.Colourise(t.picture, a.fHue, 0.5f); }
void runGrayScale(const OperationInfo&, OpTarget t, const OpArgs&) { t.engine.GrayScale(t.picture); }
void runBlackAndWhite(const OperationInfo&, OpTarget t, const OpArgs&) { t.engine.BlackAndWhite(t.picture, t.work); }
void runAddNoise(const OperationInfo&, OpTarget t, const OpArgs& a) {
    t.engine.AddNoise(t.picture, a.noise.lPercent, a.noise.bRandom);
}

void runApplyPalette(const OperationInfo&, OpTarget t, const OpArgs& a) {
    cPalette cPal;
    cPal.LoadFromFile(a.sPaletteFile);
    t.engine.ApplyPalette(t.picture, t.work, cPal);
}

// Both new buffers are made before either replaces the old ones, so a size that can't be
// had leaves the picture as it was. The work buffer's pixels are not needed: when its memory,
// in use already, holds the new picture, the picture goes there, and only the new work buffer
// is fresh memory (untouched until an operation writes it). A stopped resample leaves both
// buffers their sizes and the picture its pixels.
void runResample(const OperationInfo&, OpTarget t, const OpArgs& a) {
    const SizeParams& s = a.size;
    if (s.lWidth == t.picture.Width() && s.lHeight == t.picture.Height()) return;
    cImageProcessDIB::CheckBuffer(t.picture);
    cDIBSection cNewWork;
    if (!cNewWork.Create(s.lWidth, s.lHeight)) ThrowCannotMakePicture(s.lWidth, s.lHeight);
    const StopCheck cStop = t.engine.StopRequest();
    if (t.picture.ResampleIntoSpare(t.work, s.lHeight, s.lWidth, t.engine.ThreadCount(), cStop)) {
        cDIBSection cOld = std::move(t.picture);
        t.picture = std::move(t.work);
    } else {
        if (cStop.Requested()) return;
        std::unique_ptr<cDIBSection> pNew = t.picture.Resample(s.lHeight, s.lWidth, t.engine.ThreadCount(), cStop);
        if (!pNew) ThrowCannotMakePicture(s.lWidth, s.lHeight);
        if (cStop.Requested()) return;
        t.picture = std::move(*pNew);
    }
    t.work = std::move(cNewWork);
}

// The smaller width and height of the two sources, each source's top-left part as
// displayed, then the combination of the chosen type into the new picture.
void runCombine(const OperationInfo& op, OpTarget t, const OpArgs& a) {
    const CombineParams& c = a.combine;
    const cDIBSection& cSource1 = c.pSource1 != nullptr ? *c.pSource1 : t.picture;
    const cDIBSection& cSource2 = c.pSource2 != nullptr ? *c.pSource2 : t.picture;
    cImageProcessDIB::CheckBuffer(cSource1);
    cImageProcessDIB::CheckBuffer(cSource2);
    const std::int32_t lWidth = std::min(cSource1.Width(), cSource2.Width());
    const std::int32_t lHeight = std::min(cSource1.Height(), cSource2.Height());
    const std::int32_t lType = op.filterType != 0 ? op.filterType : c.lType;
    auto combine = [&](cDIBSection& cWork, cDIBSection& cPicture) {
        switch (static_cast<CombinationType>(lType)) {
            case CombinationType::Add:
                t.engine.AddImages(cWork, cPicture, c.lMultiplier2, c.lOffset2, c.lOffset2, c.lOffset2, c.lMultiplier1,
                                   c.lOffset1, c.lOffset1, c.lOffset1);
                break;
            case CombinationType::Darkest: t.engine.AddLightest(cWork, cPicture); break;
            case CombinationType::Lightest: t.engine.AddDarkest(cWork, cPicture); break;
            default: break;
        }
    };
    // When the picture is the first source and already has the new size, it is the new
    // picture as it stands and its work buffer can take the second source: the same result
    // without making two buffers.
    if (&cSource1 == &t.picture && &cSource2 != &t.work && t.picture.Width() == lWidth && t.picture.Height() == lHeight &&
        t.work.HasPixels() && t.work.Width() == lWidth && t.work.Height() == lHeight) {
        if (cSource2.Width() == lWidth && cSource2.Height() == lHeight) {
            CopyAndCombine(t.engine, cSource2, t.work, t.picture, lType, c.lMultiplier1, c.lOffset1, c.lMultiplier2,
                           c.lOffset2);
            return;
        }
        t.work.LoadPictureBlt(cSource2.hdc(), 0, 0, -1, -1, host::SRCCOPY);
        combine(t.work, t.picture);
        return;
    }
    cDIBSection cPicture, cWork;
    if (!cPicture.Create(lWidth, lHeight) || !cWork.Create(lWidth, lHeight)) ThrowCannotMakePicture(lWidth, lHeight);
    cPicture.LoadPictureBlt(cSource1.hdc(), 0, 0, -1, -1, host::SRCCOPY);
    cWork.LoadPictureBlt(cSource2.hdc(), 0, 0, -1, -1, host::SRCCOPY);
    combine(cWork, cPicture);
    if (t.engine.StopRequested()) return;   // the old buffers stay, untouched
    t.picture = std::move(cPicture);
    t.work = std::move(cWork);
}

// The values of the operations that take one on the command line.
constexpr ValueField kNoiseValue[] = {
    {.name = "PERCENT", .kind = FieldKind::Int, .setInt = [](OpArgs& a, std::int32_t v) { a.noise.lPercent = v; }},
    {.name = "random", .kind = FieldKind::Word, .separator = ',', .bOptional = true,
     .setWord = [](OpArgs& a, bool b) { a.noise.bRandom = b; }},
};
constexpr ValueField kHueValue[] = {
    {.name = "HUE", .kind = FieldKind::Decimal, .what = "the hue", .setDecimal = [](OpArgs& a, float f) { a.fHue = f; }},
};
constexpr ValueField kSizeValue[] = {
    {.name = "W", .kind = FieldKind::Int, .setInt = [](OpArgs& a, std::int32_t v) { a.size.lWidth = v; }},
    {.name = "H", .kind = FieldKind::Int, .separator = 'x', .setInt = [](OpArgs& a, std::int32_t v) { a.size.lHeight = v; }},
};
constexpr ValueField kKernelValue[] = {{.name = "FILE", .kind = FieldKind::File}};
constexpr ValueField kPaletteValue[] = {
    {.name = "FILE", .kind = FieldKind::File, .setText = [](OpArgs& a, std::string_view s) { a.sPaletteFile = s; }},
};
template <CombinationType eType>
constexpr void setCombination(OpArgs& a, std::string_view) {
    a.combine.lType = ToNumber(eType);
}
constexpr ValueField kPictureFile = {.name = "FILE", .kind = FieldKind::File, .what = "the picture file"};
constexpr ValueField withSetter(ValueField f, void (*setText)(OpArgs&, std::string_view)) {
    f.setText = setText;
    return f;
}
constexpr ValueField kAddValue[] = {
    withSetter(kPictureFile, setCombination<CombinationType::Add>),
    {.name = "M1", .kind = FieldKind::Int, .separator = ',', .setInt = [](OpArgs& a, std::int32_t v) { a.combine.lMultiplier1 = v; }},
    {.name = "O1", .kind = FieldKind::Int, .separator = ',', .setInt = [](OpArgs& a, std::int32_t v) { a.combine.lOffset1 = v; }},
    {.name = "M2", .kind = FieldKind::Int, .separator = ',', .setInt = [](OpArgs& a, std::int32_t v) { a.combine.lMultiplier2 = v; }},
    {.name = "O2", .kind = FieldKind::Int, .separator = ',', .setInt = [](OpArgs& a, std::int32_t v) { a.combine.lOffset2 = v; }},
};
constexpr ValueField kDarkestValue[] = {withSetter(kPictureFile, setCombination<CombinationType::Darkest>)};
constexpr ValueField kLightestValue[] = {withSetter(kPictureFile, setCombination<CombinationType::Lightest>)};

constexpr std::int32_t filter(FilterType e) { return ToNumber(e); }
constexpr std::int32_t combination(CombinationType e) { return ToNumber(e); }

// Captions as the menus show them, in menu order. The combination is one menu command whose
// dialog picks the kind; the batch has a word for each kind (filterType carries it there).
constexpr OperationInfo kOperations[] = {
    {"soften", "&Image", "&Softening Filters", "Soften", filter(FilterType::Soften), ParamKind::None, runFilter},
    {"soften-more", "&Image", "&Softening Filters", "Soften More", filter(FilterType::SoftenMore), ParamKind::None, runFilter},
    {"blur", "&Image", "&Softening Filters", "Blur", filter(FilterType::Blur), ParamKind::None, runFilter},
    {"blur-more", "&Image", "&Softening Filters", "Blur More", filter(FilterType::BlurMore), ParamKind::None, runFilter},
    {"sharpen", "&Image", "S&harpening Filters", "Sharpen", filter(FilterType::Sharpen), ParamKind::None, runFilter},
    {"sharpen-more", "&Image", "S&harpening Filters", "Sharpen More", filter(FilterType::SharpenMore), ParamKind::None,
     runFilter},
    {"unsharp", "&Image", "S&harpening Filters", "Unsharp", filter(FilterType::Unsharp), ParamKind::None, runFilter},
    {"emboss", "&Image", "&Special Filters", "&Emboss...", filter(FilterType::Emboss), ParamKind::None, runFilter},
    {"noise", "&Image", "&Special Filters", "Add &Noise...", 0, ParamKind::Noise, runAddNoise, true, kNoiseValue},
    {"minimum", "&Image", "&Special Filters", "Mi&nimum Rank Filter...", filter(FilterType::Minimum), ParamKind::None,
     runFilter, true},
    {"median", "&Image", "&Special Filters", "Me&dian Rank Filter...", filter(FilterType::Median), ParamKind::None,
     runFilter},
    {"maximum", "&Image", "&Special Filters", "Ma&ximum Rank Filter...", filter(FilterType::Maximum), ParamKind::None,
     runFilter},
    {"kernel", "&Image", "", "&Custom Defined Filters...", filter(FilterType::Custom), ParamKind::Kernel, runCustomFilter,
     false, kKernelValue},
    {"resample", "&Image", "", "&Resample...", 0, ParamKind::Size, runResample, true, kSizeValue},
    {"combine", "&Image", "", "Co&mbine...", 0, ParamKind::Combine, runCombine, true, {}, {}, false},
    {"add", "", "", "", combination(CombinationType::Add), ParamKind::Combine, runCombine, false, kAddValue,
     "Combine: M1 x (picture + O1) + M2 x (FILE + O2)"},
    {"darkest", "", "", "", combination(CombinationType::Darkest), ParamKind::Combine, runCombine, false, kDarkestValue,
     "Combine: the darker pixel of picture and FILE"},
    {"lightest", "", "", "", combination(CombinationType::Lightest), ParamKind::Combine, runCombine, false,
     kLightestValue, "Combine: the lighter pixel of picture and FILE"},
    {"darken", "&Colors", "", "&Darken...", 0, ParamKind::None, runFade},
    {"lighten", "&Colors", "", "&Lighten...", 0, ParamKind::None, runLighten},
    {"colourise", "&Colors", "", "&Colourise...", 0, ParamKind::Hue, runColourise, true, kHueValue},
    {"negative", "&Colors", "", "&Negative Image...", 0, ParamKind::None, runNegative, true},
    {"grayscale", "&Colors", "", "&Gray Scale...", 0, ParamKind::None, runGrayScale, true},
    {"bw", "&Colors", "", "&B/W (Floyd-Steinberg)...", 0, ParamKind::None, runBlackAndWhite},
    {"palette", "&Colors", "", "&Apply Palette...", 0, ParamKind::Palette, runApplyPalette, false, kPaletteValue},
};

}  // namespace

std::span<const OperationInfo> operations() { return kOperations; }

std::string HelpDescription(const OperationInfo& op) {
    std::string s(op.help.empty() ? op.caption : op.help);
    std::erase(s, '&');
    return s;
}

const OperationInfo* findOperation(std::string_view batchName) {
    for (const OperationInfo& op : kOperations)
        if (op.batchName == batchName) return &op;
    return nullptr;
}

void ThrowCannotMakePicture(std::int32_t lWidth, std::int32_t lHeight) {
    throw Error(errors::kOutOfMemory, kAppName,
                "a picture of " + std::to_string(lWidth) + " x " + std::to_string(lHeight) + " pixels cannot be made");
}

}  // namespace tintorel
