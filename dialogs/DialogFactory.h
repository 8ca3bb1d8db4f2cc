#pragma once

// The dialogs that the main window's commands ask for parameters, behind small interfaces, so
// that the real dialogs plug in through a DialogFactory and tests answer through stand-ins.
//
// Every use gets a fresh dialog from the factory: the main window gives it the values it opens
// with (SetValues, as the operation's parameter struct), calls Show (modal, owned by the main
// window; it returns when the dialog has closed) and reads Result: the accepted values as the
// operation's parameters, built from the dialog's properties, or nothing when it was
// cancelled. They stay readable after the dialog has closed. While it is open, the dialog
// reports each change the user makes to its values to the function given to OnChange. While
// the dialog object exists, its Window() (if any) is in the main window's list of loaded
// windows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "documents/CombinationChoice.h"
#include "documents/FileNameBytes.h"
#include "engine/OperationTable.h"

class QWidget;

namespace tintorel {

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

// A dialog that asks for the values of one kind of operation, given as its struct.
template <class Values>
class ValuesDialog : public ParameterDialog {
public:
    using ValuesType = Values;
    // The values it opens with; given before Show.
    virtual void SetValues(const Values& tValues) = 0;
    // The accepted values; nothing when cancelled.
    virtual std::optional<Values> Result() const = 0;
    // fnChanged hears the values the dialog shows after each change the user makes to them,
    // as long as they are values OK would accept.
    void OnChange(std::function<void(const Values&)> fnChanged) { m_fnChanged = std::move(fnChanged); }
    // The values the dialog shows now, once it has loaded, as long as OK would accept them.
    virtual std::optional<Values> ShownValues() const { return std::nullopt; }
    // Whether the dialog's Preview check box is ticked (never, for a dialog without one);
    // fnSwitched hears each tick and untick while the dialog is open.
    virtual bool PreviewWanted() const { return false; }
    void OnPreviewSwitched(std::function<void(bool)> fnSwitched) { m_fnPreview = std::move(fnSwitched); }

protected:
    void ReportChange(const Values& tValues) const {
        if (m_fnChanged) m_fnChanged(tValues);
    }
    void ReportPreviewSwitched(bool bOn) const {
        if (m_fnPreview) m_fnPreview(bOn);
    }

private:
    std::function<void(const Values&)> m_fnChanged;
    std::function<void(bool)> m_fnPreview;
};

// Opens with the picture's size; the size values are the new size.
class NewSizeDialog : public ValuesDialog<SizeParams> {
public:
    virtual void SetSize(std::int32_t lWidth, std::int32_t lHeight) = 0;
    virtual std::int32_t ImageWidth() const = 0;
    virtual std::int32_t ImageHeight() const = 0;
    void SetValues(const SizeParams& t) final { SetSize(t.lWidth, t.lHeight); }
    std::optional<SizeParams> Result() const final {
        if (Cancelled()) return std::nullopt;
        return SizeParams{ImageWidth(), ImageHeight()};
    }
};

class AddNoiseDialog : public ValuesDialog<NoiseParams> {
public:
    virtual bool Random() const = 0;
    virtual std::int32_t Percentage() const = 0;
    std::optional<NoiseParams> Result() const final {
        if (Cancelled()) return std::nullopt;
        return NoiseParams{Percentage(), Random()};
    }
};

class ColouriseDialog : public ValuesDialog<HueParams> {
public:
    virtual float Hue() const = 0;
    std::optional<HueParams> Result() const final {
        if (Cancelled()) return std::nullopt;
        return HueParams{Hue()};
    }
};

class PaletteDialog : public ValuesDialog<PaletteParams> {
public:
    // Full path of the chosen palette file.
    virtual QString FileName() const = 0;
    std::optional<PaletteParams> Result() const final {
        if (Cancelled()) return std::nullopt;
        return PaletteParams{BytesOfName(FileName())};
    }
};

class CustomFilterDialog : public ValuesDialog<KernelParams> {
public:
    // The accepted kernel and its weight.
    virtual const KernelParams& Filter() const = 0;
    std::optional<KernelParams> Result() const final {
        if (Cancelled()) return std::nullopt;
        return Filter();
    }
};

// One open picture the combination dialog can offer as a source.
struct CombinationSource {
    std::int32_t lPosition = 0;   // in the list of loaded windows
    QString sFileTitle;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
};

// The sources are chosen among those the factory was given; SetValues picks the kind and the
// numbers, and the two sources when both are offered.
class CombinationDialog : public ValuesDialog<CombinationChoice> {
public:
    virtual std::int32_t CombinationType() const = 0;
    // lIndex 1 or 2: the source's position in the list of loaded windows.
    virtual std::int32_t ImageSource(std::int32_t lIndex) const = 0;
    virtual std::int32_t Offset(std::int32_t lIndex) const = 0;
    virtual std::int32_t Multiplier(std::int32_t lIndex) const = 0;
    virtual std::int32_t NewImageWidth() const = 0;
    virtual std::int32_t NewImageHeight() const = 0;
    std::optional<CombinationChoice> Result() const final {
        if (Cancelled()) return std::nullopt;
        return CombinationChoice{CombinationType(), ImageSource(1), ImageSource(2), Offset(1),     Offset(2),
                                 Multiplier(1),     Multiplier(2),  NewImageWidth(), NewImageHeight()};
    }
};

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
