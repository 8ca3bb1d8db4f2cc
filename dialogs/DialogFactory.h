#pragma once

// The dialogs that the main window's commands ask for parameters, behind small interfaces, so
// that the real dialogs plug in through a DialogFactory and tests answer through stand-ins.
//
// Every use gets a fresh dialog from the factory: the main window sets its starting values
// (SetSize), calls Show (modal, owned by the main window; it returns when the dialog has
// closed) and reads Result: the accepted values as the operation's parameters, built from the
// dialog's properties, or nothing when it was cancelled. They stay readable after the dialog
// has closed. While the dialog object exists, its Window() (if any) is in
// the main window's list of loaded windows.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "documents/frmImage.h"

class QWidget;

namespace tintorel {

class cImageProcessDIB;

class ModalWindow {
public:
    virtual ~ModalWindow() = default;
    virtual void Show(QWidget* pOwner) = 0;
    // The dialog's window, for the list of loaded windows; nullptr when it has none.
    virtual QWidget* Window() = 0;
};

class ParameterDialog : public ModalWindow {
public:
    // True from the dialog's load until OK accepts its entries.
    virtual bool Cancelled() const = 0;
};

class NewSizeDialog : public ParameterDialog {
public:
    virtual void SetSize(std::int32_t lWidth, std::int32_t lHeight) = 0;
    virtual std::int32_t ImageWidth() const = 0;
    virtual std::int32_t ImageHeight() const = 0;
    std::optional<SizeParams> Result() const {
        if (Cancelled()) return std::nullopt;
        return SizeParams{ImageWidth(), ImageHeight()};
    }
};

class AddNoiseDialog : public ParameterDialog {
public:
    virtual bool Random() const = 0;
    virtual std::int32_t Percentage() const = 0;
    std::optional<NoiseParams> Result() const {
        if (Cancelled()) return std::nullopt;
        return NoiseParams{Percentage(), Random()};
    }
};

class ColouriseDialog : public ParameterDialog {
public:
    virtual float Hue() const = 0;
    std::optional<float> Result() const { return Cancelled() ? std::nullopt : std::optional<float>(Hue()); }
};

class PaletteDialog : public ParameterDialog {
public:
    // Full path of the chosen palette file.
    virtual QString FileName() const = 0;
    std::optional<QString> Result() const { return Cancelled() ? std::nullopt : std::optional<QString>(FileName()); }
};

class CustomFilterDialog : public ParameterDialog {
public:
    // The editor's engine, holding the accepted kernel's size, weight and values.
    virtual const cImageProcessDIB& ImageProcess() const = 0;
    // The accepted kernel and its weight.
    std::optional<KernelParams> Result() const {
        if (Cancelled()) return std::nullopt;
        return KernelParams{ImageProcess().FilterKernel(), ImageProcess().FilterWeight()};
    }
};

// One open picture the combination dialog can offer as a source.
struct CombinationSource {
    std::int32_t lPosition = 0;   // in the list of loaded windows
    QString sFileTitle;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
};

class CombinationDialog : public ParameterDialog, public CombinationChoice {};

// The quality, 1 to 100, of a JPEG or WebP about to be saved.
class QualityDialog : public ParameterDialog {
public:
    virtual void SetQuality(std::int32_t lQuality) = 0;
    virtual std::int32_t Quality() const = 0;
};

class DialogFactory {
public:
    virtual ~DialogFactory() = default;
    virtual std::unique_ptr<NewSizeDialog> NewSize() = 0;
    virtual std::unique_ptr<AddNoiseDialog> NewAddNoise() = 0;
    virtual std::unique_ptr<ColouriseDialog> NewColourise() = 0;
    virtual std::unique_ptr<PaletteDialog> NewPalette() = 0;
    virtual std::unique_ptr<CustomFilterDialog> NewCustomFilter() = 0;
    // sources: the open pictures in the order of the list of loaded windows.
    virtual std::unique_ptr<CombinationDialog> NewCombination(const std::vector<CombinationSource>& sources) = 0;
    virtual std::unique_ptr<ModalWindow> NewAbout() = 0;
    virtual std::unique_ptr<QualityDialog> NewQuality() = 0;
};

}  // namespace tintorel
