// The real dialogs opened from the workbench's menus on real pictures, answered as a user
// would (typing, clicking, Enter, Esc, the close box), and what each does to the picture.

#include <functional>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DialogTestSupport.h"
#include "shell/DialogFactoryImpl.h"
#include "documents/frmImage.h"
#include "host/qt/QtPictureLoader.h"
#include "shell/mfrmMain.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

QString writePicture(const QTemporaryDir& cDir, const QString& sName, int iWidth, int iHeight) {
    QImage cImage(iWidth, iHeight, QImage::Format_RGB888);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) cImage.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
    const QString sPath = cDir.filePath(sName);
    if (!cImage.save(sPath, "BMP")) qFatal("cannot write the picture");
    return sPath;
}

std::vector<std::uint8_t> pixelsOf(const frmImage& cImage) {
    const cDIBSection& c = cImage.Picture();
    return {c.DIBSectionBitsPtr(), c.DIBSectionBitsPtr() + c.ByteSize()};
}

QAction* findAction(const QList<QAction*>& actions, const QStringList& path) {
    for (QAction* pAction : actions) {
        if (pAction->text() != path.front()) continue;
        if (path.size() == 1) return pAction;
        if (pAction->menu() != nullptr) return findAction(pAction->menu()->actions(), path.mid(1));
    }
    return nullptr;
}

struct MenuCase {
    const char* sName;
    QStringList menuPath;
    std::function<void(QWidget&)> fnAnswer;   // run while the dialog shows
    enum { Unchanged, Changed, Resized, NewDocument } eOutcome;
};

}  // namespace

class WorkbenchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogsFromTheMenus();
    void freshDialogEachTime();
    void applicationGetsTheIcon();

private:
    QTemporaryDir m_cDir;
};

void WorkbenchTest::initTestCase() {
    qputenv("TINTOREL_SETTINGS", QFile::encodeName(m_cDir.filePath("settings.sqlite")));
    hostqt::InstallQtPictureLoader();
}

void WorkbenchTest::dialogsFromTheMenus() {
    const auto ok = [](QWidget& d) { QTest::mouseClick(control<QPushButton>(d, "cmdOK"), Qt::LeftButton); };
    const std::vector<MenuCase> cases = {
        {"resample typed, Enter", {"&Image", "&Resample..."},
         [](QWidget& d) {
             typeInto(control<QLineEdit>(d, "txtWidth"), "50");
             typeInto(control<QLineEdit>(d, "txtHeight"), "40");
             QTest::keyClick(control<QLineEdit>(d, "txtHeight"), Qt::Key_Return);
         },
         MenuCase::Resized},
        {"resample by percent", {"&Image", "&Resample..."},
         [&](QWidget& d) {
             QTest::mouseClick(control<QRadioButton>(d, "optStyle(1)"), Qt::LeftButton);
             typeInto(control<QLineEdit>(d, "txtPercent"), "50");
             ok(d);
         },
         MenuCase::Resized},
        {"add noise, Esc", {"&Image", "&Special Filters", "Add &Noise..."},
         [](QWidget& d) { QTest::keyClick(&d, Qt::Key_Escape); }, MenuCase::Unchanged},
        {"add noise, close box", {"&Image", "&Special Filters", "Add &Noise..."}, [](QWidget& d) { d.close(); },
         MenuCase::Unchanged},
        {"add random noise", {"&Image", "&Special Filters", "Add &Noise..."},
         [&](QWidget& d) {
             QTest::mouseClick(control<QRadioButton>(d, "optType(1)"), Qt::LeftButton);
             typeInto(control<QLineEdit>(d, "txtAmount"), "40");
             ok(d);
         },
         MenuCase::Changed},
        {"colourise green", {"&Colors", "&Colourise..."},
         [&](QWidget& d) {
             QTest::mouseClick(control<QWidget>(d, "picHue"), Qt::LeftButton, {}, QPoint(120, 5));
             ok(d);
         },
         MenuCase::Changed},
        {"colourise, Cancel", {"&Colors", "&Colourise..."},
         [](QWidget& d) { QTest::mouseClick(control<QPushButton>(d, "cmdCancel"), Qt::LeftButton); },
         MenuCase::Unchanged},
        {"apply the palette beside the program", {"&Colors", "&Apply Palette..."}, ok, MenuCase::Changed},
        {"custom filter based on Sharpen", {"&Image", "&Custom Defined Filters..."},
         [&](QWidget& d) {
             auto* pBase = control<QComboBox>(d, "cboBaseOn");
             pBase->setFocus();
             for (int i = 0; i < 6; ++i) QTest::keyClick(pBase, Qt::Key_Down);
             ok(d);
         },
         MenuCase::Changed},
        {"custom filter, centre only, then Cancel", {"&Image", "&Custom Defined Filters..."},
         [&](QWidget& d) {
             ok(d);   // refused: "Filters must be at least 3x3 in size."
             QVERIFY(d.isVisible());
             QTest::mouseClick(control<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
         },
         MenuCase::Unchanged},
        {"combine the two pictures", {"&Image", "Co&mbine..."}, ok, MenuCase::NewDocument},
        {"about, Esc", {"&Help", "&About..."}, [](QWidget& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         MenuCase::Unchanged},
    };

    for (const MenuCase& c : cases) {
        MessageRecorder cMessages;
        auto pDialogs = MakeDialogFactory();
        mfrmMain cMain(*pDialogs);
        cMain.MDIForm_Load();
        cMain.OpenImageFile(writePicture(m_cDir, "second.bmp", 30, 20));
        cMain.OpenImageFile(writePicture(m_cDir, "first.bmp", 100, 80));
        frmImage* pImage = nullptr;
        QVERIFY2(cMain.GetActiveImage(pImage), c.sName);
        const auto before = pixelsOf(*pImage);
        const int iDocuments = static_cast<int>(cMain.Documents().size());

        QAction* pAction = findAction(cMain.menuBar()->actions(), c.menuPath);
        QVERIFY2(pAction != nullptr, c.sName);
        bool bAnswered = false;
        QTimer::singleShot(0, &cMain, [&] {
            QWidget* pDialog = QApplication::activeModalWidget();
            if (pDialog == nullptr) return;
            QApplication::setActiveWindow(pDialog);
            c.fnAnswer(*pDialog);
            bAnswered = true;
        });
        pAction->trigger();
        QVERIFY2(bAnswered, c.sName);
        QVERIFY2(QApplication::activeModalWidget() == nullptr, c.sName);

        switch (c.eOutcome) {
            case MenuCase::Unchanged: QVERIFY2(pixelsOf(*pImage) == before, c.sName); break;
            case MenuCase::Changed: QVERIFY2(pixelsOf(*pImage) != before, c.sName); break;
            case MenuCase::Resized:
                QCOMPARE(pImage->ImageWidth(), 50);
                QCOMPARE(pImage->ImageHeight(), 40);
                break;
            case MenuCase::NewDocument: {
                const QList<frmImage*> documents = cMain.Documents();
                QCOMPARE(static_cast<int>(documents.size()), iDocuments + 1);
                QCOMPARE(documents.back()->ImageWidth(), 30);   // the smaller of the two
                QCOMPARE(documents.back()->ImageHeight(), 20);
                break;
            }
        }
        if (c.eOutcome != MenuCase::NewDocument) QCOMPARE(static_cast<int>(cMain.Documents().size()), iDocuments);
        const bool bExpectMessage = std::string(c.sName).find("centre only") != std::string::npos;
        QVERIFY2(cMessages.shown.size() == (bExpectMessage ? 1u : 0u), c.sName);
    }
}

void WorkbenchTest::freshDialogEachTime() {
    MessageRecorder cMessages;
    auto pDialogs = MakeDialogFactory();
    mfrmMain cMain(*pDialogs);
    cMain.MDIForm_Load();
    cMain.OpenImageFile(writePicture(m_cDir, "fresh.bmp", 20, 20));
    QAction* pAction = findAction(cMain.menuBar()->actions(), {"&Image", "&Special Filters", "Add &Noise..."});
    QStringList amounts;
    for (const char* sTyped : {"5", ""}) {
        QTimer::singleShot(0, &cMain, [&, sTyped] {
            QWidget& d = *QApplication::activeModalWidget();
            auto* pAmount = control<QLineEdit>(d, "txtAmount");
            amounts << pAmount->text();
            if (*sTyped != 0) typeInto(pAmount, sTyped);
            QTest::mouseClick(control<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        });
        pAction->trigger();
    }
    QCOMPARE(amounts, (QStringList{"20", "20"}));
}

void WorkbenchTest::applicationGetsTheIcon() {
    auto pDialogs = MakeDialogFactory();
    QVERIFY(!QApplication::windowIcon().isNull());
    mfrmMain cMain(*pDialogs);
    QVERIFY(!cMain.windowIcon().isNull());
}

QTEST_MAIN(WorkbenchTest)
#include "workbench_test.moc"
