#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace tintorel {

class frmImage;

// The main window's services that an image document calls on: the running number that
// names untitled pictures, the status strip and its progress bar, the recent-files list, and
// the loaded windows that a combination reads its sources from.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // 1 on the first call, then 2, 3, ...; shared by every document.
    virtual std::int32_t NewImageIndex() = 0;
    // Each argument that is not "#" becomes its pane's text, after one space.
    virtual void SetStatus(const QString& sMain, const QString& sImage, const QString& sSize) = 0;
    virtual void SetProgressMax(std::int32_t lValue) = 0;
    virtual void SetProgressValue(std::int32_t lValue) = 0;
    virtual void SetShowProgress(bool bShow) = 0;
    // An operation started (true) or ended (false) running in the background: the way to
    // cancel it is shown meanwhile.
    virtual void SetBusy(bool /*bBusy*/) {}
    // How many pixels the progress bar's fill can take: positions that fall on the same pixel
    // look the same.
    virtual int ProgressPixels() const = 0;
    virtual void AddMRUFile(const QString& sFIle) = 0;
    // The image document at lPosition in the list of loaded windows; nullptr when that window
    // is not an image document or there is none.
    virtual frmImage* LoadedImage(std::int32_t lPosition) const = 0;
    // Asks the quality (1 to 100) a JPEG or WebP is saved at, starting at lInitial; nullopt
    // when the user cancelled.
    virtual std::optional<std::int32_t> AskSaveQuality(std::int32_t lInitial) = 0;
};

}  // namespace tintorel
