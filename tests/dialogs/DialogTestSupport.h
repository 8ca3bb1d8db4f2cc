#pragma once

// Helpers for driving the dialogs as a user would: a recorder that answers message boxes,
// typing that replaces a box's text, and finding a dialog's controls by their names.

#include <cstdint>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "dialogs/DialogFactory.h"
#include "host/core/seams.h"

namespace tintorel::test {

struct Shown {
    std::string sText;
    std::string sCaption;
    std::uint32_t uType = 0;
};

// Answers every message box with OK and keeps what it was asked.
class MessageRecorder : public host::MessageBoxes {
public:
    MessageRecorder() { host::SetMessageBoxes(this); }
    ~MessageRecorder() override { host::SetMessageBoxes(nullptr); }
    int Show(const std::string& sText, const std::string& sCaption, std::uint32_t uType) override {
        shown.push_back({sText, sCaption, uType});
        return host::IDOK;
    }
    std::vector<Shown> shown;
};

template <class T = QWidget>
T* control(QWidget& cDialog, const char* sName) {
    T* p = cDialog.findChild<T*>(QString::fromLatin1(sName));
    if (p == nullptr) qFatal("no control %s", sName);
    return p;
}

// Every change a dialog reports while it is open, in order.
template <class Values>
struct ChangeLog {
    explicit ChangeLog(ValuesDialog<Values>& cDialog) {
        cDialog.OnChange([this](const Values& tValues) { seen.push_back(tValues); });
    }
    std::vector<Values> seen;
};

// Selects the whole text of a box and types over it, key by key.
inline void typeInto(QLineEdit* pBox, const QString& sText) {
    pBox->setFocus();
    pBox->selectAll();
    if (sText.isEmpty())
        QTest::keyClick(pBox, Qt::Key_Delete);
    else
        QTest::keyClicks(pBox, sText);
}

// Picks entry iEntry of a list by clicking it in the list's drop-down.
inline void pick(QComboBox* pList, int iEntry) {
    pList->showPopup();
    QAbstractItemView* pView = pList->view();
    const QRect cItem = pView->visualRect(pView->model()->index(iEntry, 0));
    QTest::mouseClick(pView->viewport(), Qt::LeftButton, {}, cItem.center());
    if (pView->isVisible()) pList->hidePopup();
}

// Clicks an option button or check box on its indicator, as a user does (a click far right of
// a short caption misses it).
inline void clickOption(QWidget* pButton) {
    QTest::mouseClick(pButton, Qt::LeftButton, {}, QPoint(6, pButton->height() / 2));
}

// Shows the dialog and makes it the active window, so that focus and keys behave.
inline bool showActive(QWidget& cDialog) {
    cDialog.show();
    QApplication::setActiveWindow(&cDialog);
    return QTest::qWaitForWindowActive(&cDialog);
}

// The rows of a closing test: the ways to close and whether each leaves the dialog cancelled.
inline void addClosingRows() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("OK") << "ok" << false;
    QTest::newRow("Enter") << "enter" << false;
    QTest::newRow("Cancel") << "cancel" << true;
    QTest::newRow("Esc") << "esc" << true;
    QTest::newRow("close box") << "close" << true;
}

// Closes the dialog the way a user would: "ok" and "cancel" click cmdOK and cmdCancel, "enter"
// and "esc" press the key in pKeys (the dialog itself when nullptr), anything else uses the
// close box.
inline void closeAs(QWidget& cDialog, const QString& sHow, QWidget* pKeys = nullptr) {
    QWidget* pTarget = pKeys != nullptr ? pKeys : &cDialog;
    if (sHow == u"ok")
        QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    else if (sHow == u"enter")
        QTest::keyClick(pTarget, Qt::Key_Return);
    else if (sHow == u"cancel")
        QTest::mouseClick(control<QPushButton>(cDialog, "cmdCancel"), Qt::LeftButton);
    else if (sHow == u"esc")
        QTest::keyClick(pTarget, Qt::Key_Escape);
    else
        cDialog.close();
}

}  // namespace tintorel::test
