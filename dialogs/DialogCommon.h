#pragma once

// What the operation dialogs share: their window style, their layout in twips, the message
// boxes with the application's title, the system colours of their boxes, and the reading
// of numbers typed into them.

#include <cstdint>
#include <optional>
#include <string>

#include <QColor>
#include <QDialog>
#include <QString>

class QFrame;
class QLineEdit;

namespace tintorel {

// The title of the application and of every message box.
inline constexpr const char* kAppTitle = "Corvantis Image Processor";

// A message box over the active window with the application's title, through the core's
// message-box seam (tests answer it). uType: host::MB_* flags.
int ShowMessage(const std::string& sText, std::uint32_t uType);

// The whole number a box holds: optional spaces, an optional sign, digits with an optional
// decimal fraction ("12", "-2.5", ".5", "7."), optional spaces; rounded to the nearest whole
// number with halves to the even neighbour, exactly (the decimal digits themselves are
// rounded, not a binary approximation of them). Nothing when the text is not such a number
// or the result lies outside 32 bits.
std::optional<std::int32_t> WholeNumber(const QString& sText);

// A double rounded to the nearest whole number, halves to even, when it fits in 32 bits.
std::optional<std::int32_t> RoundedToInt32(double dValue);

// The system colours the dialogs give their boxes: window background for a box that can be
// typed into, button face for a read-only one.
QColor WindowBackgroundColour();
QColor ButtonFaceColour();
// Gives a text box the background colour (its base role).
void SetBoxBackground(QLineEdit* pBox, const QColor& cColour);

// A modal dialog of the program: fixed border, no minimise or maximise button, not in the
// task bar (it belongs to its owner), centred on its owner, in the design face at 8.25
// points, or up to 1 point smaller where a text would not fit otherwise (FitDialogFonts). Layout is given in twips and turned into pixels by integer division by the
// screen's twips per pixel.
//
// Form_Load runs once, by Load or when the dialog is first shown, after the caller has set
// its starting values. ShowModal shows it over its owner and returns when it has closed; the dialog then
// stays alive, hidden, so that its results can be read, and no longer belongs to the owner.
class TwipDialog : public QDialog {
    Q_OBJECT
public:
    explicit TwipDialog(QWidget* pParent = nullptr);

    void ShowModal(QWidget* pOwner);
    void Load();
    bool Loaded() const { return m_bLoaded; }

    int TwipsX() const { return m_iTwipsX; }
    int TwipsY() const { return m_iTwipsY; }
    // Places a control at a rectangle given in twips, relative to its parent widget.
    void Place(QWidget* pControl, int iLeft, int iTop, int iWidth, int iHeight) const;
    // The dialog's inner size in twips.
    void SetClientSize(int iWidth, int iHeight);

protected:
    virtual void Form_Load() {}
    void showEvent(QShowEvent* pEvent) override;

private:
    int m_iTwipsX;
    int m_iTwipsY;
    bool m_bLoaded = false;
};

// A font of the face the layouts were drawn for (DesignFont) at a point size.
QFont DialogFont(double dPoints, bool bBold = false);

// Gives a control its name, the one the handlers and the tests know it by.
template <class T>
T* Named(T* pControl, const char* sName) {
    pControl->setObjectName(QString::fromLatin1(sName));
    return pControl;
}

// A horizontal rule: a sunken frame line, as a 75-twip frame without caption shows.
QFrame* NewSeparator(QWidget* pParent);

}  // namespace tintorel
