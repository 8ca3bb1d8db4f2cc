/*
 * Supplies a dialog factory whose dialogs have no window: showing one only tells the user that the
 * command is not available. The dialogs with a result then report that they were cancelled, so a
 * caller that checks Cancelled() after Show() makes no change. Their other getters return fixed
 * values, which exist to complete the interfaces and carry no user choice.
 */
#include "engine/cImageProcessDIB.h"
#include "host/core/seams.h"
#include "shell/DialogFactory.h"

namespace tintorel {
namespace {

void sayNotAvailable() {
    host::MessageBox("This command is not available yet.", "", host::MB_OK | host::MB_ICONINFORMATION);
}

// Holds the behaviour shared by the dialogs that can be cancelled. Base must declare Show, Window
// and Cancelled as virtual, or the overrides do not compile; each derived class adds only the
// getters and setters of its own dialog.
template <class Base>
class Placeholder : public Base {
public:
    void Show(QWidget*) override { sayNotAvailable(); }
    // There is no widget behind the dialog, so a caller must be ready for a null window.
    QWidget* Window() override { return nullptr; }
    // True even before Show() has run, as no state is kept.
    bool Cancelled() const override { return true; }
};

class NewSizePlaceholder : public Placeholder<NewSizeDialog> {
public:
    void SetSize(std::int32_t, std::int32_t) override {}
    std::int32_t ImageWidth() const override { return 0; }
    std::int32_t ImageHeight() const override { return 0; }
};

class AddNoisePlaceholder : public Placeholder<AddNoiseDialog> {
public:
    bool Random() const override { return false; }
    std::int32_t Percentage() const override { return 0; }
};

class ColourisePlaceholder : public Placeholder<ColouriseDialog> {
public:
    float Hue() const override { return -1.0f; }
};

class PalettePlaceholder : public Placeholder<PaletteDialog> {
public:
    QString FileName() const override { return {}; }
};

class CustomFilterPlaceholder : public Placeholder<CustomFilterDialog> {
public:
    const cImageProcessDIB& ImageProcess() const override { return m_cEngine; }

private:
    // ImageProcess() returns a reference, so the engine has to be a member that lives as long as
    // the dialog; a local object would leave the reference dangling.
    cImageProcessDIB m_cEngine;
};

class QualityPlaceholder : public Placeholder<QualityDialog> {
public:
    // The value is dropped: Quality() still returns 0 after SetQuality(80).
    void SetQuality(std::int32_t) override {}
    std::int32_t Quality() const override { return 0; }
};

class CombinationPlaceholder : public Placeholder<CombinationDialog> {
public:
    std::int32_t CombinationType() const override { return 0; }
    std::int32_t ImageSource(std::int32_t) const override { return -1; }
    std::int32_t Offset(std::int32_t) const override { return 0; }
    std::int32_t Multiplier(std::int32_t) const override { return 0; }
    std::int32_t NewImageWidth() const override { return 0; }
    std::int32_t NewImageHeight() const override { return 0; }
};

// Derives from ModalWindow directly and not from Placeholder, whose Cancelled() override needs a
// base that declares it.
class AboutPlaceholder : public ModalWindow {
public:
    void Show(QWidget*) override { sayNotAvailable(); }
    QWidget* Window() override { return nullptr; }
};

// Each call makes a new dialog that the caller owns. The factory keeps no state, so dialogs do not
// affect one another and may outlive it.
class PlaceholderDialogFactory : public DialogFactory {
public:
    std::unique_ptr<NewSizeDialog> NewSize() override { return std::make_unique<NewSizePlaceholder>(); }
    std::unique_ptr<AddNoiseDialog> NewAddNoise() override { return std::make_unique<AddNoisePlaceholder>(); }
    std::unique_ptr<ColouriseDialog> NewColourise() override { return std::make_unique<ColourisePlaceholder>(); }
    std::unique_ptr<PaletteDialog> NewPalette() override { return std::make_unique<PalettePlaceholder>(); }
    std::unique_ptr<CustomFilterDialog> NewCustomFilter() override {
        return std::make_unique<CustomFilterPlaceholder>();
    }
    // The sources are ignored, since the placeholder offers nothing to choose from.
    std::unique_ptr<CombinationDialog> NewCombination(const std::vector<CombinationSource>&) override {
        return std::make_unique<CombinationPlaceholder>();
    }
    std::unique_ptr<ModalWindow> NewAbout() override { return std::make_unique<AboutPlaceholder>(); }
    std::unique_ptr<QualityDialog> NewQuality() override { return std::make_unique<QualityPlaceholder>(); }
};

}  // namespace

std::unique_ptr<DialogFactory> MakePlaceholderDialogFactory() { return std::make_unique<PlaceholderDialogFactory>(); }

}  // namespace tintorel
