#pragma once

// Which dialog asks an operation's values, chosen by the operation's parameter struct: the
// main window asks through AskerOf<P> for whatever struct the operation's declaration holds,
// so a new operation with a dialog needs only its entry here. A struct without an entry has
// no dialog: the operation runs with its declared values.

#include <memory>

#include "dialogs/DialogFactory.h"
#include "documents/frmImage.h"
#include "engine/OperationTable.h"

namespace tintorel {

template <class P>
struct AskerOf;

// What most askers share: the dialog opens with the declared values, and its answer runs the
// operation with them.
template <class P>
struct DeclaredValuesAsker {
    static P Initial(const frmImage&, const P& tDeclared) { return tDeclared; }
    static void Apply(frmImage& cImage, const OperationInfo& op, const P& tValues) {
        cImage.RunOperation(OperationCall(op, tValues));
    }
};

template <>
struct AskerOf<NoiseParams> : DeclaredValuesAsker<NoiseParams> {
    static std::unique_ptr<AddNoiseDialog> Make(DialogFactory& cDialogs) { return cDialogs.NewAddNoise(); }
};

template <>
struct AskerOf<HueParams> : DeclaredValuesAsker<HueParams> {
    static std::unique_ptr<ColouriseDialog> Make(DialogFactory& cDialogs) { return cDialogs.NewColourise(); }
};

template <>
struct AskerOf<PaletteParams> : DeclaredValuesAsker<PaletteParams> {
    static std::unique_ptr<PaletteDialog> Make(DialogFactory& cDialogs) { return cDialogs.NewPalette(); }
};

// The accepted kernel becomes the document's custom filter, which then runs.
template <>
struct AskerOf<KernelParams> : DeclaredValuesAsker<KernelParams> {
    static std::unique_ptr<CustomFilterDialog> Make(DialogFactory& cDialogs) { return cDialogs.NewCustomFilter(); }
    static void Apply(frmImage& cImage, const OperationInfo&, const KernelParams& tKernel) {
        cImage.LoadCustomFilter(tKernel);
        cImage.ProcessImage(ToNumber(FilterType::Custom));
    }
};

// Opens with the picture's size; a size that cannot be made is said as the resample says it.
template <>
struct AskerOf<SizeParams> {
    static std::unique_ptr<NewSizeDialog> Make(DialogFactory& cDialogs) { return cDialogs.NewSize(); }
    static SizeParams Initial(const frmImage& cImage, const SizeParams&) {
        return {cImage.ImageWidth(), cImage.ImageHeight()};
    }
    static void Apply(frmImage& cImage, const OperationInfo&, const SizeParams& tSize) {
        cImage.Resample(tSize.lWidth, tSize.lHeight);
    }
};

template <class P>
concept AskedByDialog = requires(DialogFactory& cDialogs) { AskerOf<P>::Make(cDialogs); };

}  // namespace tintorel
