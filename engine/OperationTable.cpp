#include "engine/OperationTable.h"

#include <algorithm>
#include <utility>

#include "engine/cPalette.h"
#include "engine/combine_worker.h"
#include "engine/negative_worker.h"
#include "host/core/Error.h"

namespace tintorel {
namespace {

// Runs fn on the struct the declaration holds: the one declared run function per operation,
// seen by the table as one taking any operation's parameters.
template <class P>
P paramsOf(void (*)(OpTarget, const P&));
template <auto fn>
void runAs(OpTarget t, const OperationParams& p) {
    fn(t, std::get<decltype(paramsOf(fn))>(p));
}

void runFilter(OpTarget t, const FilterParams& f) {
    t.engine.SetFilterType(f.lType);
    t.engine.ProcessImage(t.picture, t.work);
}

// Loads the kernel and its weight as the custom filter type, then filters.
void runCustomFilter(OpTarget t, const KernelParams& k) {
    t.engine.SetFilterType(FilterType::Custom);
    t.engine.SetFilterWeight(k.lWeight);
    t.engine.SetFilterKernel(k.cKernel);
    t.engine.ProcessImage(t.picture, t.work);
}

void runNegative(OpTarget t, const NoParams&) { NegativeImage(t.engine, t.picture, t.work); }

void runFade(OpTarget t, const NoParams&) { t.engine.Fade(t.picture, 240); }
void runLighten(OpTarget t, const NoParams&) { t.engine.Lighten(t.picture, 20); }
void runColourise(OpTarget t, const HueParams& h) { t.engine.Colourise(t.picture, h.fHue, 0.5f); }
void runGrayScale(OpTarget t, const NoParams&) { t.engine.GrayScale(t.picture); }
void runBlackAndWhite(OpTarget t, const NoParams&) { t.engine.BlackAndWhite(t.picture, t.work); }
void runAddNoise(OpTarget t, const NoiseParams& n) { t.engine.AddNoise(t.picture, n.lPercent, n.bRandom); }

void runApplyPalette(OpTarget t, const PaletteParams& p) {
    cPalette cPal;
    cPal.LoadFromFile(p.sFile);
    t.engine.ApplyPalette(t.picture, t.work, cPal);
}

// Both new buffers are made before either replaces the old ones, so a size that can't be
// had leaves the picture as it was. The work buffer's pixels are not needed: when its memory,
// in use already, holds the new picture, the picture goes there, and only the new work buffer
// is fresh memory (untouched until an operation writes it). A stopped resample leaves both
// buffers their sizes and the picture its pixels.
void runResample(OpTarget t, const SizeParams& s) {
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
void runCombine(OpTarget t, const CombineParams& c) {
    const cDIBSection& cSource1 = c.pSource1 != nullptr ? *c.pSource1 : t.picture;
    const cDIBSection& cSource2 = c.pSource2 != nullptr ? *c.pSource2 : t.picture;
    cImageProcessDIB::CheckBuffer(cSource1);
    cImageProcessDIB::CheckBuffer(cSource2);
    const std::int32_t lWidth = std::min(cSource1.Width(), cSource2.Width());
    const std::int32_t lHeight = std::min(cSource1.Height(), cSource2.Height());
    const std::int32_t lType = c.lType;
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

// The parameter a command-line field sets: a member of one parameter struct.
template <class P, class T>
P ownerOf(T P::*);
template <auto member>
auto& field(OperationParams& p) {
    return std::get<decltype(ownerOf(member))>(p).*member;
}
template <auto member>
void setInt(OperationParams& p, std::int32_t v) { field<member>(p) = v; }
template <auto member>
void setDecimal(OperationParams& p, float f) { field<member>(p) = f; }
template <auto member>
void setWord(OperationParams& p, bool b) { field<member>(p) = b; }
template <auto member>
void setText(OperationParams& p, std::string_view s) { field<member>(p) = std::string(s); }

// The values of the operations that take one on the command line.
constexpr ValueField kNoiseValue[] = {
    {.name = "PERCENT", .kind = FieldKind::Int, .setInt = setInt<&NoiseParams::lPercent>},
    {.name = "random", .kind = FieldKind::Word, .separator = ',', .bOptional = true,
     .setWord = setWord<&NoiseParams::bRandom>},
};
constexpr ValueField kHueValue[] = {
    {.name = "HUE", .kind = FieldKind::Decimal, .what = "the hue", .setDecimal = setDecimal<&HueParams::fHue>},
};
constexpr ValueField kSizeValue[] = {
    {.name = "W", .kind = FieldKind::Int, .setInt = setInt<&SizeParams::lWidth>},
    {.name = "H", .kind = FieldKind::Int, .separator = 'x', .setInt = setInt<&SizeParams::lHeight>},
};
constexpr ValueField kKernelValue[] = {{.name = "FILE", .kind = FieldKind::File}};
constexpr ValueField kPaletteValue[] = {
    {.name = "FILE", .kind = FieldKind::File, .setText = setText<&PaletteParams::sFile>},
};
constexpr ValueField kPictureFile = {.name = "FILE", .kind = FieldKind::File, .what = "the picture file"};
constexpr ValueField kAddValue[] = {
    kPictureFile,
    {.name = "M1", .kind = FieldKind::Int, .separator = ',', .setInt = setInt<&CombineParams::lMultiplier1>},
    {.name = "O1", .kind = FieldKind::Int, .separator = ',', .setInt = setInt<&CombineParams::lOffset1>},
    {.name = "M2", .kind = FieldKind::Int, .separator = ',', .setInt = setInt<&CombineParams::lMultiplier2>},
    {.name = "O2", .kind = FieldKind::Int, .separator = ',', .setInt = setInt<&CombineParams::lOffset2>},
};
constexpr ValueField kCombineFile[] = {kPictureFile};

FilterParams filter(FilterType e) { return {ToNumber(e)}; }
CombineParams combination(CombinationType e) { return {.lType = ToNumber(e)}; }

// Captions as the menus show them, in menu order. The combination is one menu command whose
// dialog picks the kind; the batch has a word for each kind, whose declared values name it.
std::span<const OperationInfo> declaredOperations() {
    static const OperationInfo kOperations[] = {
        {"soften", "&Image", "&Softening Filters", "Soften", filter(FilterType::Soften), runAs<runFilter>},
        {"soften-more", "&Image", "&Softening Filters", "Soften More", filter(FilterType::SoftenMore), runAs<runFilter>},
        {"blur", "&Image", "&Softening Filters", "Blur", filter(FilterType::Blur), runAs<runFilter>},
        {"blur-more", "&Image", "&Softening Filters", "Blur More", filter(FilterType::BlurMore), runAs<runFilter>},
        {"sharpen", "&Image", "S&harpening Filters", "Sharpen", filter(FilterType::Sharpen), runAs<runFilter>},
        {"sharpen-more", "&Image", "S&harpening Filters", "Sharpen More", filter(FilterType::SharpenMore),
         runAs<runFilter>},
        {"unsharp", "&Image", "S&harpening Filters", "Unsharp", filter(FilterType::Unsharp), runAs<runFilter>},
        {"emboss", "&Image", "&Special Filters", "&Emboss...", filter(FilterType::Emboss), runAs<runFilter>},
        {"noise", "&Image", "&Special Filters", "Add &Noise...", NoiseParams{}, runAs<runAddNoise>, true, kNoiseValue},
        {"minimum", "&Image", "&Special Filters", "Mi&nimum Rank Filter...", filter(FilterType::Minimum),
         runAs<runFilter>, true},
        {"median", "&Image", "&Special Filters", "Me&dian Rank Filter...", filter(FilterType::Median), runAs<runFilter>},
        {"maximum", "&Image", "&Special Filters", "Ma&ximum Rank Filter...", filter(FilterType::Maximum),
         runAs<runFilter>},
        {"kernel", "&Image", "", "&Custom Defined Filters...", KernelParams{}, runAs<runCustomFilter>, false,
         kKernelValue},
        {"resample", "&Image", "", "&Resample...", SizeParams{}, runAs<runResample>, true, kSizeValue},
        {"combine", "&Image", "", "Co&mbine...", combination(CombinationType::Add), runAs<runCombine>, true, {}, {},
         false},
        {"add", "", "", "", combination(CombinationType::Add), runAs<runCombine>, false, kAddValue,
         "Combine: M1 x (picture + O1) + M2 x (FILE + O2)"},
        {"darkest", "", "", "", combination(CombinationType::Darkest), runAs<runCombine>, false, kCombineFile,
         "Combine: the darker pixel of picture and FILE"},
        {"lightest", "", "", "", combination(CombinationType::Lightest), runAs<runCombine>, false, kCombineFile,
         "Combine: the lighter pixel of picture and FILE"},
        {"darken", "&Colors", "", "&Darken...", NoParams{}, runAs<runFade>},
        {"lighten", "&Colors", "", "&Lighten...", NoParams{}, runAs<runLighten>},
        {"colourise", "&Colors", "", "&Colourise...", HueParams{}, runAs<runColourise>, true, kHueValue},
        {"negative", "&Colors", "", "&Negative Image...", NoParams{}, runAs<runNegative>, true},
        {"grayscale", "&Colors", "", "&Gray Scale...", NoParams{}, runAs<runGrayScale>, true},
        {"bw", "&Colors", "", "&B/W (Floyd-Steinberg)...", NoParams{}, runAs<runBlackAndWhite>},
        {"palette", "&Colors", "", "&Apply Palette...", PaletteParams{}, runAs<runApplyPalette>, false, kPaletteValue},
        // Any filter type, as the document's ProcessImage is given it; no menu and no batch word.
        {"filter", "", "", "", filter(FilterType::Soften), runAs<runFilter>, false, {}, {}, false},
    };
    return kOperations;
}

}  // namespace

std::span<const OperationInfo> operations() { return declaredOperations(); }

OperationCall FilterCall(std::int32_t lType, const KernelParams& kernel) {
    if (lType == ToNumber(FilterType::Custom)) return OperationCall(*findOperation("kernel"), kernel);
    for (const OperationInfo& op : operations())
        if (op.menu.size() > 0) {
            const auto* pFilter = std::get_if<FilterParams>(&op.defaults);
            if (pFilter != nullptr && pFilter->lType == lType) return OperationCall(op);
        }
    return OperationCall(*findOperation("filter"), FilterParams{lType});
}

std::string HelpDescription(const OperationInfo& op) {
    std::string s(op.help.empty() ? op.caption : op.help);
    std::erase(s, '&');
    return s;
}

const OperationInfo* findOperation(std::string_view batchName) {
    for (const OperationInfo& op : operations())
        if (op.batchName == batchName) return &op;
    return nullptr;
}

void ThrowCannotMakePicture(std::int32_t lWidth, std::int32_t lHeight) {
    throw Error(errors::kOutOfMemory, kAppName,
                "a picture of " + std::to_string(lWidth) + " x " + std::to_string(lHeight) + " pixels cannot be made");
}

}  // namespace tintorel
