// The real dialogs opened from the workbench's menus on real pictures, answered as a user
// would (typing, clicking, Enter, Esc, the close box), and what each does to the picture.

#include <functional>
#include <sstream>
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
#include "batch/batch_run.h"
#include "shell/DialogFactoryImpl.h"
#include "documents/frmImage.h"
#include "filters/CustomFilterStore.h"
#include "host/qt/QtPictureLoader.h"
#include "platform/cRegistry.h"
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

// Runs the menu command at path and answers its dialog with fnAnswer.
bool runFromMenu(mfrmMain& cMain, const QStringList& path, const std::function<void(QWidget&)>& fnAnswer) {
    QAction* pAction = findAction(cMain.menuBar()->actions(), path);
    if (pAction == nullptr) return false;
    bool bAnswered = false;
    QTimer::singleShot(0, &cMain, [&] {
        QWidget* pDialog = QApplication::activeModalWidget();
        if (pDialog == nullptr) return;
        QApplication::setActiveWindow(pDialog);
        fnAnswer(*pDialog);
        bAnswered = true;
    });
    pAction->trigger();
    return bAnswered && QApplication::activeModalWidget() == nullptr;
}

// An asymmetric 5x5 kernel: every value differs, so a transposed or mirrored mapping shows.
// Grid rows and columns 1 to 5 of the custom-filter editor hold 1 to 25, row by row.
int gridValue(int iRow, int iColumn) { return 1 + (iRow - 1) * 5 + (iColumn - 1); }
constexpr int kKernelHalf = 2;

// A black picture with one pixel of level 1 at column kImpulseX, memory row kImpulseRow (the
// bottom row on screen is memory row 0).
constexpr int kImpulseWidth = 11, kImpulseHeight = 9, kImpulseX = 5, kImpulseRow = 4;
QString writeImpulse(const QTemporaryDir& cDir, const QString& sName) {
    QImage cImage(kImpulseWidth, kImpulseHeight, QImage::Format_RGB888);
    cImage.fill(Qt::black);
    cImage.setPixelColor(kImpulseX, kImpulseHeight - 1 - kImpulseRow, QColor(1, 1, 1));
    const QString sPath = cDir.filePath(sName);
    if (!cImage.save(sPath, "BMP")) qFatal("cannot write the picture");
    return sPath;
}

// A kernel with weight 1 run over the impulse leaves at each pixel the kernel value that weights
// the impulse from there: At(x, y) lands x columns left of the impulse and y memory rows below.
// Returns the first pixel that differs from fnAt's kernel, or "" when none does.
QString impulseMismatch(const cDIBSection& c, const std::function<int(int, int)>& fnAt) {
    for (int r = 0; r < c.Height(); ++r)
        for (int px = 0; px < c.Width(); ++px) {
            const int x = kImpulseX - px, y = kImpulseRow - r;
            const int iExpected = std::abs(x) <= kKernelHalf && std::abs(y) <= kKernelHalf ? fnAt(x, y) : 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int iGot = c.DIBSectionBitsPtr()[r * c.BytesPerScanLine() + 3 * px + ch];
                if (iGot != iExpected)
                    return QString("column %1, memory row %2: %3 instead of %4").arg(px).arg(r).arg(iGot).arg(iExpected);
            }
        }
    return {};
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
    void asymmetricKernelThroughEveryPath();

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

// One asymmetric kernel along each path a user can give one, each checked against its own
// definition: the editor's grid (row 3 + x, column 3 + y holds At(x, y)) into the store and
// onto a picture, the stored filter back onto a picture, and a kernel file (item j of line k
// is At(k - a, j - a)) through tintorel-batch.
void WorkbenchTest::asymmetricKernelThroughEveryPath() {
    MessageRecorder cMessages;
    auto pDialogs = MakeDialogFactory();
    mfrmMain cMain(*pDialogs);
    cMain.MDIForm_Load();
    const auto editorAt = [](int x, int y) { return gridValue(3 + x, 3 + y); };

    // The editor's grid onto a picture.
    cMain.OpenImageFile(writeImpulse(m_cDir, "typed.bmp"));
    frmImage* pTyped = nullptr;
    QVERIFY(cMain.GetActiveImage(pTyped));
    QVERIFY(runFromMenu(cMain, {"&Image", "&Custom Defined Filters..."}, [](QWidget& d) {
        typeInto(control<QComboBox>(d, "cboName")->lineEdit(), "Asymmetric");
        for (int iRow = 1; iRow <= 5; ++iRow)
            for (int iColumn = 1; iColumn <= 5; ++iColumn)
                typeInto(control<QLineEdit>(d, qPrintable(QString("txtValue(%1)").arg(7 * iRow + iColumn))),
                         QString::number(gridValue(iRow, iColumn)));
        typeInto(control<QLineEdit>(d, "txtWeight"), "1");
        QTest::mouseClick(control<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    }));
    QVERIFY2(cMessages.shown.empty(), cMessages.shown.empty() ? "" : cMessages.shown[0].sText.c_str());
    QCOMPARE(impulseMismatch(pTyped->Picture(), editorAt), QString());

    // The store keeps the grid as the editor shows it: cell i = 7 x row + column, a sign byte
    // then a magnitude byte.
    std::int32_t lNumber = 0;
    for (const CustomFilterEntry& e : CustomFilterStore().ListFilters())
        if (e.sName == "Asymmetric") lNumber = e.lNumber;
    QVERIFY(lNumber > 0);
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(std::string(kProductKey) + "\\Filter" + std::to_string(lNumber));
    cR.SetValueKey("Values");
    cR.SetValueType(REG_BINARY);
    const SettingValue vValues = cR.Value();
    QVERIFY(vValues.AsBytes() != nullptr);
    const SettingValue::Bytes yValues = *vValues.AsBytes();
    QCOMPARE(yValues.size(), kFilterValuesBytes + 1);   // the store's reads add one 0
    for (int i = 0; i < kFilterGridCells; ++i) {
        const int iRow = i / 7, iColumn = i % 7;
        const bool bInside = iRow >= 1 && iRow <= 5 && iColumn >= 1 && iColumn <= 5;
        QCOMPARE(int(yValues[std::size_t(2 * i)]), 0);
        QCOMPARE(int(yValues[std::size_t(2 * i + 1)]), bInside ? gridValue(iRow, iColumn) : 0);
    }

    // The stored filter, chosen by its name, onto another picture.
    cMain.OpenImageFile(writeImpulse(m_cDir, "stored.bmp"));
    frmImage* pStored = nullptr;
    QVERIFY(cMain.GetActiveImage(pStored) && pStored != pTyped);
    QVERIFY(runFromMenu(cMain, {"&Image", "&Custom Defined Filters..."}, [&](QWidget& d) {
        auto* pName = control<QComboBox>(d, "cboName");
        pick(pName, pName->findText("Asymmetric"));
        QTest::mouseClick(control<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    }));
    QCOMPARE(impulseMismatch(pStored->Picture(), editorAt), QString());

    // A kernel file through tintorel-batch: line k holds the values of x = k - a, item j of it
    // those of y = j - a; the same kernel as the grid's, so the same picture too.
    const auto fileAt = [](int k, int j) { return gridValue(3 + k - kKernelHalf, 3 + j - kKernelHalf); };
    std::string sKernel = "1\n";
    for (int k = 0; k < 5; ++k) {
        for (int j = 0; j < 5; ++j) sKernel += std::to_string(fileAt(k, j)) + (j < 4 ? " " : "\n");
    }
    QFile cKernelFile(m_cDir.filePath("asymmetric.txt"));
    QVERIFY(cKernelFile.open(QIODevice::WriteOnly));
    cKernelFile.write(sKernel.data(), qint64(sKernel.size()));
    cKernelFile.close();
    const std::string sOut = m_cDir.filePath("batch-out.bmp").toStdString();
    std::ostringstream out, err;
    QCOMPARE(batch::RunBatch({writeImpulse(m_cDir, "batch-in.bmp").toStdString(), sOut,
                              "kernel=" + m_cDir.filePath("asymmetric.txt").toStdString()},
                             out, err),
             0);
    cMain.OpenImageFile(QString::fromStdString(sOut));
    frmImage* pBatch = nullptr;
    QVERIFY(cMain.GetActiveImage(pBatch) && pBatch != pStored);
    QCOMPARE(impulseMismatch(pBatch->Picture(), [&](int x, int y) { return fileAt(x + kKernelHalf, y + kKernelHalf); }),
             QString());
    QVERIFY(pixelsOf(*pBatch) == pixelsOf(*pTyped));
    QVERIFY(cMessages.shown.empty());
}

QTEST_MAIN(WorkbenchTest)
#include "workbench_test.moc"
