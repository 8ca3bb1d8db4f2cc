/*
 * Builds the concrete dialogs behind the DialogFactory interface, so that callers work with the
 * abstract types alone. Each call makes a new dialog and hands its ownership to the caller.
 * MakeDialogFactory also settles the application's icon before it returns the factory.
 */
#include "shell/DialogFactoryImpl.h"

#include <QApplication>
#include <QFile>

#include "dialogs/Artwork.h"
#include "dialogs/frmAddNoise.h"
#include "dialogs/frmColourise.h"
#include "dialogs/frmCombination.h"
#include "dialogs/frmNewSize.h"
#include "dialogs/frmPalette.h"
#include "dialogs/frmQuality.h"
#include "filters/frmCustomFilter.h"
#include "host/core/program_files.h"
#include "shell/frmAbout.h"

namespace tintorel {
namespace {

class RealDialogFactory : public DialogFactory {
public:
    std::unique_ptr<NewSizeDialog> NewSize() override { return std::make_unique<frmNewSize>(); }
    std::unique_ptr<AddNoiseDialog> NewAddNoise() override { return std::make_unique<frmAddNoise>(); }
    std::unique_ptr<ColouriseDialog> NewColourise() override { return std::make_unique<frmColourise>(); }
    std::unique_ptr<PaletteDialog> NewPalette() override {
        // The palette dialog takes a folder, not a file, so the name is cut off again:
        // "/opt/x/216ie.pal" would give "/opt/x". decodeName turns the path's bytes into a QString
        // by Qt's rule for file names.
        const std::string sFolder = host::ProgramDataFile("216ie.pal").parent_path().string();
        return std::make_unique<frmPalette>(QFile::decodeName(QByteArray::fromStdString(sFolder)));
    }
    std::unique_ptr<CustomFilterDialog> NewCustomFilter() override { return std::make_unique<frmCustomFilter>(); }
    std::unique_ptr<CombinationDialog> NewCombination(const std::vector<CombinationSource>& sources) override {
        return std::make_unique<frmCombination>(sources);
    }
    std::unique_ptr<ModalWindow> NewAbout() override { return std::make_unique<frmAbout>(); }
    std::unique_ptr<QualityDialog> NewQuality() override { return std::make_unique<frmQuality>(); }
};

}  // namespace

std::unique_ptr<DialogFactory> MakeDialogFactory() {
    // qApp is null when no application object exists, and then no icon is set. An icon chosen
    // earlier is kept.
    if (qApp != nullptr && QApplication::windowIcon().isNull()) QApplication::setWindowIcon(TintorelIcon());
    return std::make_unique<RealDialogFactory>();
}

}  // namespace tintorel
