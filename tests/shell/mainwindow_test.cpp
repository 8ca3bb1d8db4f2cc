// The main window: its menu tree and command table, the commands that need a picture, the
// dialog commands, the recent files and their persistence, the close walk, the session's
// end, the screen check, the Window menu and the status strip's layout.

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTest>

#include "StandIns.h"
#include "Workbench.h"
#include "engine/cPalette.h"
#include "host/core/gdi.h"
#include "host/core/random.h"
#include "platform/ProgressBar.h"
#include "platform/cRegistry.h"
#include "shell/ApplicationName.h"
#include "shell/StatusStrip.h"
#include "shell/WindowArrangement.h"
#include "support/pictures.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// The items of a menu as "caption", "-" for a separator and "caption >" for a submenu.
QStringList itemsOf(const QMenu* pMenu) {
    QStringList items;
    for (const QAction* p : pMenu->actions()) {
        // Hidden items are listed too, with whatever text they have: an unused recent-file slot
        // shows up as an empty string.
        if (p->isSeparator()) {
            items << "-";
        } else if (p->menu() != nullptr) {
            items << p->text() + " >";
        } else {
            items << p->text();
        }
    }
    return items;
}

// Looks only at the direct items of pParent, and the title has to include its "&". The result is
// null if no submenu has that title, and itemsOf can't take a null.
QMenu* menuNamed(const QMenu* pParent, const QString& sTitle) {
    for (const QAction* p : pParent->actions())
        if (p->menu() != nullptr && p->text() == sTitle) return p->menu();
    return nullptr;
}

// Finds a menu by its object name, not by its caption; the result is null for an unknown name.
QMenu* topMenu(const Workbench& wb, const char* sName) { return wb.main->menuBar()->findChild<QMenu*>(sName); }

// Writes the setting that the Web command reads each time it is chosen. It outlives the Workbench,
// so a test that changes it has to put the default back.
void storeWebAddress(const std::string& sAddress) {
    cRegistry r;
    r.SetClassKey(HKEY_CURRENT_USER);
    r.SetSectionKey(kProductKey);
    r.SetValueKey("WebAddress");
    r.SetValueType(REG_SZ);
    r.SetValue(SettingValue(sAddress));
}

}  // namespace

// Each test makes its own Workbench, but stored things such as the recent files outlive it. Some
// tests rely on this and build a second Workbench to read back what the first one wrote.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareWorkbenchTests(); }
    void captionAndFixedMenus_data();
    void captionAndFixedMenus();
    void captionsCarryNoApplicationName();
    void imageAndColorsMenus();
    void commandRunsTheOperationOfItsCaption_data();
    void commandRunsTheOperationOfItsCaption();
    void dialogCommands_data();
    void dialogCommands();
    void commandsThatNeedAPicture_data();
    void commandsThatNeedAPicture();
    void fileMenuAccessKeysDiffer();
    void pasteAndCombineShareTheCounter();
    void recentFilesInTheMenuAndAcrossARestart();
    void closeWalkAsksInOpeningOrder();
    void fileCloseEndsTheProgram();
    void sessionEndAndTermination();
    void screenDepthCheck_data();
    void screenDepthCheck();
    void windowMenuAndArrangements();
    void cascadeRects_data();
    void cascadeRects();
    void cascadeKeepsEachWindowsSize();
    void closeKeysCloseTheActivePicture_data();
    void closeKeysCloseTheActivePicture();
    void helpOpensOnlyTheWebPage();
    void statusLayout_data();
    void statusLayout();
    void statusFollowsTheActiveDocument();
};

// An empty key sequence means that the item must have no shortcut at all.
void MainWindowTest::captionAndFixedMenus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("Open") << "mnuFile(0)" << "&Open..." << QKeySequence("Ctrl+O");
    QTest::newRow("Save") << "mnuFile(1)" << "&Save..." << QKeySequence("Ctrl+S");
    QTest::newRow("Print") << "mnuFile(3)" << "&Print..." << QKeySequence("Ctrl+P");
    QTest::newRow("Print Preview") << "mnuFilePrintPreview" << "Print Pre&view..." << QKeySequence();
    QTest::newRow("Close") << "mnuFile(10)" << "&Close" << QKeySequence();
    QTest::newRow("Copy") << "mnuEdit(1)" << "&Copy" << QKeySequence("Ctrl+C");
    QTest::newRow("Paste") << "mnuEdit(2)" << "&Paste" << QKeySequence("Ctrl+V");
    QTest::newRow("Zoom In") << "mnuView(0)" << "Zoom &In" << QKeySequence("Ctrl++");
    QTest::newRow("Zoom Out") << "mnuView(1)" << "Zoom &Out" << QKeySequence("Ctrl+-");
    QTest::newRow("Actual Pixels") << "mnuView(2)" << "&Actual Pixels" << QKeySequence("Ctrl+0");
    QTest::newRow("Fit in Window") << "mnuView(3)" << "&Fit in Window" << QKeySequence("Ctrl+9");
    QTest::newRow("Tile Horizontally") << "mnuWindow(0)" << "Tile &Horizontally" << QKeySequence();
    QTest::newRow("Tile Vertically") << "mnuWindow(1)" << "Tile &Vertically" << QKeySequence();
    QTest::newRow("Cascade") << "mnuWindow(2)" << "&Cascade" << QKeySequence();
    QTest::newRow("Arrange Icons") << "mnuWindow(3)" << "&Arrange Icons" << QKeySequence();
    QTest::newRow("Web") << "mnuHelp(0)" << "Corvantis on the &Web" << QKeySequence("F1");
    QTest::newRow("About") << "mnuHelp(2)" << "&About..." << QKeySequence();
}

void MainWindowTest::captionAndFixedMenus() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    Workbench wb;
    QCOMPARE(wb.main->windowTitle(), QString("Corvantis DIB Section Image Processing Sample"));
    QStringList titles;
    for (const QAction* p : wb.main->menuBar()->actions()) titles << p->text();
    QCOMPARE(titles, QStringList({"&File", "&Edit", "&View", "&Image", "&Colors", "&Window", "&Help"}));
    QAction* pItem = wb.Item(name);
    // Checked before use, so a renamed item fails its own row instead of crashing the run.
    QVERIFY(pItem != nullptr);
    QCOMPARE(pItem->text(), caption);
    QCOMPARE(pItem->shortcut(), shortcut);
    // The recent-file slots and their separator start hidden.
    QCOMPARE(itemsOf(topMenu(wb, "mnuFileTop")),
             QStringList({"&Open...", "&Save...", "-", "&Print...", "Print Pre&view...", "-", "", "", "", "", "-", "&Close"}));
    for (int i = 1; i <= 4; ++i) QVERIFY(!wb.main->MRUSlot(i)->isVisible());
    QVERIFY(!wb.main->MRUSeparator()->isVisible());
}

// The captions are compared with their "&", so a moved access key fails here just as a changed
// word does.
void MainWindowTest::imageAndColorsMenus() {
    Workbench wb;
    const QMenu* pImage = topMenu(wb, "mnuImageTOP");
    QCOMPARE(itemsOf(pImage), QStringList({"&Softening Filters >", "S&harpening Filters >", "&Special Filters >",
                                           "&Custom Defined Filters...", "-", "&Resample...", "-", "Co&mbine..."}));
    QCOMPARE(itemsOf(menuNamed(pImage, "&Softening Filters")), QStringList({"Soften", "Soften More", "Blur", "Blur More"}));
    QCOMPARE(itemsOf(menuNamed(pImage, "S&harpening Filters")), QStringList({"Sharpen", "Sharpen More", "Unsharp"}));
    QCOMPARE(itemsOf(menuNamed(pImage, "&Special Filters")),
             QStringList({"&Emboss...", "-", "Add &Noise...", "-", "Mi&nimum Rank Filter...", "Me&dian Rank Filter...",
                          "Ma&ximum Rank Filter..."}));
    QCOMPARE(itemsOf(topMenu(wb, "mnuColorTOP")),
             QStringList({"&Darken...", "&Lighten...", "-", "&Colourise...", "-", "&Negative Image...", "-",
                          "&Gray Scale...", "&B/W (Floyd-Steinberg)...", "&Apply Palette..."}));
    QCOMPARE(itemsOf(topMenu(wb, "mnuHelpTOP")), QStringList({"Corvantis on the &Web", "-", "&About..."}));
}

// Each command, chosen from its menu on a real picture, gives what the engine gives for the
// operation its caption names (filter types from the engine's own numbering).
void MainWindowTest::commandRunsTheOperationOfItsCaption_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("operation");   // "filter <type>" or the engine call
    // The numbers are what SetFilterType takes, and they don't follow the order of the menu: Blur
    // is 1 and Soften is 3, while Median (9) comes before Minimum (10).
    for (const auto& [item, type] :
         std::initializer_list<std::pair<const char*, int>>{{"op:soften", 3}, {"op:soften-more", 4}, {"op:blur", 1},
                                                            {"op:blur-more", 2}, {"op:sharpen", 5}, {"op:sharpen-more", 6},
                                                            {"op:unsharp", 7}, {"op:emboss", 8}, {"op:minimum", 10},
                                                            {"op:median", 9}, {"op:maximum", 11}})
        QTest::newRow(item) << item << QString("filter %1").arg(type);
    QTest::newRow("Darken") << "op:darken" << "fade";
    QTest::newRow("Lighten") << "op:lighten" << "lighten";
    QTest::newRow("Negative") << "op:negative" << "negative";
    QTest::newRow("Gray Scale") << "op:grayscale" << "gray";
    QTest::newRow("B/W") << "op:bw" << "bw";
}

// Runs the same operation twice, once straight on the engine and once through the menu, and
// compares the pixels. A command wired to a neighbour's operation is caught this way.
void MainWindowTest::commandRunsTheOperationOfItsCaption() {
    QFETCH(QString, item);
    QFETCH(QString, operation);
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("t.bmp", 17, 11, 21));
    // Both copies are taken before the command runs, because the command changes the document's
    // picture. The engine gets the second copy as its work picture.
    cDIBSection cExpected = copyOf(pImage->Picture());
    cDIBSection cWork = copyOf(pImage->Picture());
    cImageProcessDIB cEngine;
    if (operation.startsWith("filter")) {
        // "filter " is seven characters long, so mid(7) leaves the number: "filter 10" gives 10.
        cEngine.SetFilterType(operation.mid(7).toInt());
        cEngine.ProcessImage(cExpected, cWork);
    } else if (operation == "fade") {
        // 240 here and 20 for Lighten are the amounts the menu commands have to use; the user
        // isn't asked for them.
        cEngine.Fade(cExpected, 240);
    } else if (operation == "lighten") {
        cEngine.Lighten(cExpected, 20);
    } else if (operation == "gray") {
        cEngine.GrayScale(cExpected);
    } else if (operation == "bw") {
        cEngine.BlackAndWhite(cExpected, cWork);
    } else if (operation == "negative") {
        // Worked out by hand and not by the engine: each of the three colour bytes becomes 255
        // minus itself, so 200 turns into 55.
        for (std::int32_t r = 0; r < cExpected.Height(); ++r)
            for (std::int32_t x = 0; x < cExpected.Width(); ++x)
                for (int c = 0; c < 3; ++c) at(cExpected, x, r, c) = static_cast<std::uint8_t>(255 - at(cExpected, x, r, c));
    }
    wb.Trigger(item);
    QVERIFY2(wb.boxes.shown.empty(), qPrintable(wb.boxes.Texts()));
    QVERIFY2(SamePixels(pImage->Picture(), cExpected), firstDifferences(pImage->Picture(), cExpected).c_str());
    // A command that changed the picture also has to mark it as changed, as closing relies on this
    // to ask about saving.
    QVERIFY(pImage->Dirty());
}

void MainWindowTest::dialogCommands_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("Add Noise") << "op:noise";
    QTest::newRow("Colourise") << "op:colourise";
    QTest::newRow("Apply Palette") << "op:palette";
    QTest::newRow("Custom Defined Filters") << "op:kernel";
    QTest::newRow("Resample") << "op:resample";
}

void MainWindowTest::dialogCommands() {
    QFETCH(QString, item);
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("d.bmp", 15, 9, 22));
    const cDIBSection cBefore = copyOf(pImage->Picture());
    // Taken with the picture already open, so the dialog is the only window that can add to the
    // count below.
    const int iLoaded = wb.main->LoadedWindowCount();

    wb.Trigger(item);   // nothing set: the dialog is cancelled
    QCOMPARE(wb.dialogs.iMade, 1);
    QCOMPARE(wb.dialogs.iLoadedWhileShown, iLoaded + 1);   // the dialog is a loaded window meanwhile
    QCOMPARE(wb.main->LoadedWindowCount(), iLoaded);       // and is gone once dropped
    QVERIFY(!pImage->Dirty());
    QVERIFY(SamePixels(pImage->Picture(), cBefore));

    cDIBSection cExpected = copyOf(cBefore);
    cDIBSection cWork = copyOf(cBefore);
    cImageProcessDIB cEngine;
    if (item == "op:noise") {
        wb.dialogs.noise = NoiseParams{35, false};
        // The same seed is set before the engine's run and again before the command's, so both
        // draw the same random numbers. Any extra draw in between would make the pixels differ.
        host::SeedRandom(5);
        cEngine.AddNoise(cExpected, 35, false);
        host::SeedRandom(5);
    } else if (item == "op:colourise") {
        wb.dialogs.hue = 2.5f;
        // The dialog supplies only the hue; the 0.5 has to come from the command itself.
        cEngine.Colourise(cExpected, 2.5f, 0.5f);
    } else if (item == "op:palette") {
        wb.dialogs.palette = QString(TINTOREL_PALETTE_FILE);
        cPalette cPal;
        cPal.LoadFromFile(TINTOREL_PALETTE_FILE);
        cEngine.ApplyPalette(cExpected, cWork, cPal);
    } else if (item == "op:kernel") {
        // The test picks the cells where x + y is odd, which are the four direct neighbours: (0,
        // 1) gets 1, while (1, 1) and the centre get 0. The cells add up to 4, the same as the
        // weight.
        KernelParams k{Kernel(3), 4};
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y) k.cKernel.At(x, y) = (x + y) % 2 != 0 ? 1 : 0;
        wb.dialogs.kernel = k;
        // Type 13 goes with a kernel and a weight set by the caller, unlike the fixed types that
        // the plain filter commands use.
        cEngine.SetFilterType(13);
        cEngine.SetFilterKernel(k.cKernel);
        cEngine.SetFilterWeight(4);
        cEngine.ProcessImage(cExpected, cWork);
    } else if (item == "op:resample") {
        // Both calls mean the same size: SizeParams and Resample take their two sides in opposite
        // order. The sides differ so that a mix-up shows.
        wb.dialogs.size = SizeParams{7, 4};
        cExpected = std::move(*cBefore.Resample(4, 7));
    }
    wb.Trigger(item);
    QCOMPARE(wb.dialogs.iMade, 2);   // a fresh dialog every time
    QVERIFY2(wb.boxes.shown.empty(), qPrintable(wb.boxes.Texts()));
    QVERIFY2(SamePixels(pImage->Picture(), cExpected), firstDifferences(pImage->Picture(), cExpected).c_str());
    QVERIFY(pImage->Dirty());
    if (item == "op:noise") {
        // The dialog opens with the declared amount every time, whatever was accepted before.
        wb.dialogs.startNoise.reset();
        wb.dialogs.noise.reset();
        wb.Trigger(item);
        QVERIFY(wb.dialogs.startNoise.has_value());
        // The amount is 20 again, although 35 was accepted just before.
        QCOMPARE(wb.dialogs.startNoise->lPercent, 20);
        QVERIFY(!wb.dialogs.startNoise->bRandom);
    }
}

// The first list must ask for a picture when none is open; the second must not show that message.
void MainWindowTest::commandsThatNeedAPicture_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("needs");
    for (const char* s : {"mnuFile(1)", "mnuFile(3)", "mnuFilePrintPreview", "mnuEdit(1)", "op:soften", "op:soften-more", "op:blur", "op:blur-more",
                          "op:sharpen", "op:sharpen-more", "op:unsharp", "op:emboss", "op:noise", "op:minimum",
                          "op:median", "op:maximum", "op:kernel", "op:resample", "op:combine", "op:darken",
                          "op:lighten", "op:colourise", "op:negative", "op:grayscale", "op:bw", "op:palette"})
        QTest::newRow(s) << s << true;
    for (const char* s : {"mnuFile(0)", "mnuEdit(2)", "mnuWindow(0)", "mnuWindow(1)", "mnuWindow(2)",
                          "mnuWindow(3)", "mnuHelp(0)", "mnuHelp(2)"})
        QTest::newRow(s) << s << false;
}

void MainWindowTest::commandsThatNeedAPicture() {
    QFETCH(QString, item);
    QFETCH(bool, needs);
    Workbench wb;
    // Stands in for the system's shell, so that the Web command opens no real browser during the
    // test.
    ShellStandIn shell;
    wb.Trigger(item);
    // Only this one message counts as asking. A command from the second list may show something
    // else without failing.
    const bool bAsked = !wb.boxes.shown.empty() && wb.boxes.shown[0].sText == "Please select an Image to process.";
    QCOMPARE(bAsked, needs);
    if (needs) {
        QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
        QCOMPARE(wb.boxes.shown[0].uType, host::MB_OK | host::MB_ICONINFORMATION);
        // The check has to come before any dialog is made or any file name is asked for, so the
        // user isn't led through choices that lead nowhere.
        QCOMPARE(wb.dialogs.iMade, 0);
        QVERIFY(wb.chooser.requests.empty());
    }
    // For Paste this holds only while the clipboard has no picture. The test that copies one is
    // declared later and so runs after this.
    QVERIFY(wb.main->Documents().isEmpty());
}

void MainWindowTest::fileMenuAccessKeysDiffer() {
    // With the four recent files shown, as the menu is at its fullest.
    TestFolder folder;
    Workbench wb;
    // Four different names are needed: each must take a slot of its own for all four to show.
    for (int i = 0; i < 4; ++i) QVERIFY(wb.Open(folder.WriteBitmap(QString("f%1.bmp").arg(i), 2, 2, 1)) != nullptr);
    QStringList keys;
    for (const QAction* p : topMenu(wb, "mnuFileTop")->actions()) {
        if (p->isSeparator() || !p->isVisible()) continue;
        // A doubled "&" stands for a plain one in the caption, so it is removed first. Otherwise a
        // file called "R&D" would seem to offer an access key.
        const QString sText = QString(p->text()).replace("&&", "");
        const qsizetype i = sText.indexOf(u'&');
        QVERIFY2(i >= 0 && i + 1 < sText.size(), qPrintable(p->text()));
        // Access keys ignore case, so "P" and "p" would clash.
        const QString sKey = sText.mid(i + 1, 1).toLower();
        QVERIFY2(!keys.contains(sKey), qPrintable(p->text()));
        keys << sKey;
    }
    // Open, Save, Print, Print Preview and Close make five, and the recent files add four.
    QCOMPARE(keys.size(), 9);
    QVERIFY(wb.print.asked.empty());
}

void MainWindowTest::pasteAndCombineShareTheCounter() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("n.bmp", 8, 8, 23));
    pImage->CopyImage();
    wb.Trigger("mnuEdit(2)");
    const int iSource = wb.main->LoadedWindowCount() - 2;
    wb.dialogs.combination = CombinationAnswer{2, iSource, iSource};
    // The paste opened a window of its own, so the opened file is made the active picture again
    // before the combination runs.
    wb.main->MdiArea()->setActiveSubWindow(pImage);
    wb.Trigger("op:combine");
    wb.Trigger("mnuEdit(2)");
    QStringList names;
    for (const frmImage* p : wb.main->Documents()) names << p->FileName();
    // Paste, combine, paste: the numbers run on through both commands, and the opened file takes
    // none.
    QCOMPARE(names, QStringList({folder.Path("n.bmp"), "Image 1", "Image 2", "Image 3"}));
    // The counter holds the number that the next new picture will get.
    QCOMPARE(wb.main->NewImageIndex(), 4);
    // The status line names the pasted picture, not the temporary file it came through.
    QCOMPARE(wb.StatusText(), QString(" Pasted as Image 3."));
}

// Each block ends its Workbench before the next one starts, which plays a restart: the second can
// know only what the first one stored.
void MainWindowTest::recentFilesInTheMenuAndAcrossARestart() {
    TestFolder folder;
    const QString sA = folder.WriteBitmap("first.bmp", 4, 4, 24);
    const QString sB = folder.WriteBitmap("Tom & Jerry.bmp", 4, 4, 25);
    {
        Workbench wb;
        wb.Open(sA);
        wb.Open(sB);
        QVERIFY(wb.main->MRUSlot(1)->isVisible());
        // The slot's text is the list's own caption passed through MRUMenuText, which doubles each
        // "&" in the name. A single one would be taken as an access key and not be shown.
        QCOMPARE(wb.main->MRUSlot(1)->text(), MRUMenuText(wb.main->MRUFiles().MenuCaption(1)));
        QVERIFY(wb.main->MRUSlot(1)->text().startsWith("&1)  "));
        QVERIFY(wb.main->MRUSlot(1)->text().endsWith("/Tom && Jerry.bmp"));
        QCOMPARE(wb.main->MRUSlot(2)->text().left(5), QString("&2)  "));
        QVERIFY(wb.main->MRUSeparator()->isVisible());
        // An accepted close is what writes the list.
        wb.main->close();
        QVERIFY(!wb.main->isVisible());
    }
    {
        Workbench wb;
        // Newest first: the file opened last comes back as number 1.
        QCOMPARE(QString::fromStdString(wb.main->MRUFiles().file(1)), sB);
        QCOMPARE(QString::fromStdString(wb.main->MRUFiles().file(2)), sA);
        QVERIFY(wb.main->MRUSlot(2)->isVisible());
        // Choosing a slot opens its file.
        wb.Trigger("mnuFile(6)");
        QCOMPARE(wb.main->Documents().size(), 1);
        QCOMPARE(wb.main->Documents()[0]->FileName(), sA);
        // A cancelled close writes nothing.
        wb.Trigger("op:blur");
        wb.boxes.answers.push_back(host::IDCANCEL);
        wb.main->close();
        QVERIFY(wb.main->isVisible());
    }
    Workbench wb;
    // Tom & Jerry.bmp is still first, so the move to the front was dropped with the cancelled
    // close.
    QCOMPARE(QString::fromStdString(wb.main->MRUFiles().file(1)), sB);   // the reopening went unsaved
}

void MainWindowTest::closeWalkAsksInOpeningOrder() {
    TestFolder folder;
    Workbench wb;
    frmImage* pA = wb.Open(folder.WriteBitmap("one.bmp", 4, 4, 26));
    wb.Trigger("op:blur");
    wb.Open(folder.WriteBitmap("clean.bmp", 4, 4, 27));
    frmImage* pB = wb.Open(folder.WriteBitmap("two.bmp", 4, 4, 28));
    wb.Trigger("op:blur");
    // Raises the first picture, which changes the stacking but not the opening order. The
    // questions must follow the opening order.
    wb.main->MdiArea()->setActiveSubWindow(pA);
    // One answer for each changed picture: Yes saves one.bmp under the path queued below, then
    // Cancel at two.bmp stops the close. The unchanged picture in between uses up no answer.
    wb.boxes.answers = {host::IDYES, host::IDCANCEL};
    wb.chooser.paths.push_back(folder.Path("one saved.bmp"));
    wb.main->close();
    QVERIFY(wb.main->isVisible());
    QCOMPARE(wb.boxes.shown.size(), std::size_t{2});
    QVERIFY(QString::fromStdString(wb.boxes.shown[0].sText).startsWith("The image 'one.bmp'"));
    QVERIFY(QString::fromStdString(wb.boxes.shown[1].sText).startsWith("The image 'two.bmp'"));
    QVERIFY(!pA->Dirty());   // saved during the walk, and stays saved
    QVERIFY(pB->Dirty());
    // The next close asks only about the one still changed, once, and the windows then go
    // without a second question.
    wb.boxes.shown.clear();
    wb.boxes.answers = {host::IDNO};
    wb.main->close();
    QVERIFY(!wb.main->isVisible());
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    // The picture's window still exists after the main window has closed. Closing it now must not
    // bring back the question that was answered with No.
    pB->close();
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
}

// The picture is unchanged, so Close on the File menu ends the program without asking.
void MainWindowTest::fileCloseEndsTheProgram() {
    TestFolder folder;
    Workbench wb;
    wb.Open(folder.WriteBitmap("x.bmp", 4, 4, 29));
    wb.Trigger("mnuFile(10)");
    QVERIFY(!wb.main->isVisible());
    QVERIFY(wb.boxes.shown.empty());
}

void MainWindowTest::sessionEndAndTermination() {
    TestFolder folder;
    const QString sFile = folder.WriteBitmap("session.bmp", 4, 4, 30);
    {
        Workbench wb;
        wb.Open(sFile);
        wb.Trigger("op:blur");
        wb.boxes.answers.push_back(host::IDCANCEL);
        // The result says whether the session may end: false after Cancel, although the window
        // itself stays open.
        QVERIFY(!wb.main->EndSession(true));   // the log-out asks, and Cancel stops it
        QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
        // The picture is still changed here, yet the answer is true, as nobody can be asked.
        QVERIFY(wb.main->EndSession(false));   // without interaction nothing is asked
        QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
        wb.main->close();                      // and nothing is asked again
        QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
        QVERIFY(!wb.main->isVisible());
    }
    {
        Workbench wb;
        QCOMPARE(QString::fromStdString(wb.main->MRUFiles().file(1)), sFile);   // written at the session's end
        const QString sOther = folder.WriteBitmap("killed.bmp", 4, 4, 31);
        // Another file is opened so that the next Workbench can tell this list from the one
        // already stored.
        wb.Open(sOther);
        wb.Trigger("op:blur");
        // Terminate asks nothing even though a picture is changed, but the list of recent files
        // still has to be written, as the next Workbench shows.
        wb.main->Terminate();
        QVERIFY(wb.boxes.shown.empty());
        QVERIFY(!wb.main->isVisible());
    }
    Workbench wb;
    QCOMPARE(QString::fromStdString(wb.main->MRUFiles().file(1)), folder.Path("killed.bmp"));
}

// The limit lies between 8 and 15 bits: 15 passes without a warning.
void MainWindowTest::screenDepthCheck_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("warns");
    QTest::newRow("8") << 8 << true;
    QTest::newRow("4") << 4 << true;
    QTest::newRow("15") << 15 << false;
    QTest::newRow("16") << 16 << false;
    QTest::newRow("24") << 24 << false;
}

void MainWindowTest::screenDepthCheck() {
    QFETCH(int, bits);
    QFETCH(bool, warns);
    // Set before the Workbench is made, because the check belongs to the start. The usual depth is
    // put back right after and before the first check, since a failed check leaves the function at
    // once and would pass the low depth on to later tests.
    host::SetScreenBitsPerPixel(bits);
    Workbench wb;
    host::SetScreenBitsPerPixel(24);
    QCOMPARE(wb.boxes.shown.size(), std::size_t{warns ? 1u : 0u});
    if (warns) {
        QCOMPARE(wb.boxes.shown[0].sText,
                 std::string("Screen colour depths below 16 bits/pixel are not supported by this sample."));
        QCOMPARE(wb.boxes.shown[0].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
    }
    // The message is only a warning: the window opens all the same.
    QVERIFY(wb.main->isVisible());
}

void MainWindowTest::windowMenuAndArrangements() {
    TestFolder folder;
    Workbench wb;
    frmImage* pA = wb.Open(folder.WriteBitmap("R&D.bmp", 30, 20, 32));
    frmImage* pB = wb.Open(folder.WriteBitmap("b.bmp", 30, 20, 33));
    QMenu* pMenu = wb.main->WindowMenu();
    // The list of windows is filled in when the menu is about to show. The test never pops the
    // menu up, so it sends that signal by hand.
    QMetaObject::invokeMethod(pMenu, "aboutToShow");
    const QStringList items = itemsOf(pMenu);
    QCOMPARE(items.mid(0, 5), QStringList({"Tile &Horizontally", "Tile &Vertically", "&Cascade", "&Arrange Icons", "-"}));
    // The "&" of the name is doubled in the item, as in the recent files, and the number in front
    // is the access key.
    QCOMPARE(items.at(5), "&1 Image: " + folder.Path("R&&D.bmp"));
    QCOMPARE(items.at(6), "&2 Image: " + folder.Path("b.bmp"));

    const QRect area = wb.main->MdiArea()->viewport()->rect();
    // The first opened window gets the upper half, although the second one is active.
    wb.Trigger("mnuWindow(0)");   // one above another, full width
    QCOMPARE(pA->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    QCOMPARE(pB->geometry().top(), area.height() / 2);
    wb.Trigger("mnuWindow(1)");   // side by side, full height
    QCOMPARE(pA->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    QCOMPARE(pB->geometry().left(), area.width() / 2);
    // With one window minimised, Arrange Icons has to put it into the bottom left corner of the
    // area.
    pA->showMinimized();
    wb.Trigger("mnuWindow(3)");
    QCOMPARE(pA->geometry().bottom(), area.bottom());
    QCOMPARE(pA->geometry().left(), 0);
    wb.Trigger("mnuWindow(2)");
    QVERIFY(wb.boxes.shown.empty());
}

// The window system appends an application's display name to every caption; the program sets
// none, so each caption is exactly its own.
void MainWindowTest::captionsCarryNoApplicationName() {
    // This sets the name for the whole process, so it stays in force for the tests that follow.
    NameApplication();
    QCOMPARE(QCoreApplication::applicationName(), QString("tintorel"));
    // Qt gives back the application's name when no display name was set, so the two being equal
    // shows that none was.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    Workbench wb;
    QCOMPARE(wb.main->windowTitle(), QString("Corvantis DIB Section Image Processing Sample"));
}

// All rows are worked out for an area of 200 x 100 and a step of 20, which the test passes in.
void MainWindowTest::cascadeRects_data() {
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QList<QRect>>("rects");
    const QSize a(100, 80), b(60, 50), c(300, 50);
    QTest::newRow("each keeps its size")
        << QList<QSize>{a, b} << QList<QRect>{QRect(QPoint(0, 0), a), QRect(QPoint(20, 20), b)};
    // The second window starts at (20, 20), which leaves 180 x 80. Its width of 300 is cut to 180,
    // and its height of 50 fits and stays.
    QTest::newRow("cut to fit from its place")
        << QList<QSize>{a, c} << QList<QRect>{QRect(QPoint(0, 0), a), QRect(20, 20, 180, 50)};
    QTest::newRow("bigger than the area") << QList<QSize>{QSize(500, 500)} << QList<QRect>{QRect(0, 0, 200, 100)};
    // Title bars at 0, 20, 40, 60, 80; the sixth would start at 100, below the area.
    QList<QSize> six(6, QSize(10, 10));
    QList<QRect> cascade;
    for (int i = 0; i < 5; ++i) cascade << QRect(20 * i, 20 * i, 10, 10);
    // The sixth rectangle is added in the same expression that fills the row, so cascade holds six
    // entries from here on.
    QTest::newRow("starts again at the top left") << six << (cascade << QRect(0, 0, 10, 10));
}

void MainWindowTest::cascadeRects() {
    QFETCH(QList<QSize>, sizes);
    QFETCH(QList<QRect>, rects);
    const std::vector<QRect> got = CascadeRects(QRect(0, 0, 200, 100), {sizes.begin(), sizes.end()}, 20);
    QCOMPARE(QList<QRect>(got.begin(), got.end()), rects);
}

void MainWindowTest::cascadeKeepsEachWindowsSize() {
    TestFolder folder;
    Workbench wb;
    // A fixed size with enough room, so that the first two windows fit from their places and only
    // the third has to be cut.
    wb.main->resize(900, 700);
    QList<frmImage*> windows;
    for (int i = 0; i < 4; ++i) windows << wb.Open(folder.WriteBitmap(QString("p%1.bmp").arg(i), 40, 30, 40 + i));
    const QList<QSize> sizes{{300, 200}, {200, 350}, {5000, 5000}};
    // Resized before one is maximised: this is the size that the cascade has to bring back.
    for (int i = 0; i < 3; ++i) windows[i]->resize(sizes[i]);
    windows[3]->showMinimized();
    wb.main->MdiArea()->setActiveSubWindow(windows[1]);
    windows[1]->showMaximized();
    // Maximising one window must not have restored the minimised one, or the checks on the icon
    // below would mean nothing.
    QVERIFY(windows[3]->isMinimized());
    wb.Trigger("mnuWindow(2)");

    const QRect area = wb.main->MdiArea()->viewport()->rect();
    // The step is the height of a title bar in the current style, so every title stays readable.
    // It is measured here because it differs from style to style.
    const int iStep = windows[0]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]);
    QVERIFY(iStep > 10);
    QCOMPARE(windows[0]->geometry(), QRect(QPoint(0, 0), sizes[0]));
    QVERIFY(!windows[1]->isMaximized());   // restored first, then cascaded at its own size
    QCOMPARE(windows[1]->geometry(), QRect(QPoint(iStep, iStep), sizes[1]));
    QCOMPARE(windows[3]->geometry().bottom(), area.bottom());   // the icon stays along the bottom
    QVERIFY(windows[3]->isMinimized());
    // The cascade may use the area only down to the top edge of the icon.
    const int iFree = windows[3]->geometry().top();
    // The third window starts two steps in. With a step of 24 that is (48, 48), and its width is
    // the area's width less 48. The 5000 x 5000 it asked for is cut on both sides.
    QCOMPARE(windows[2]->geometry(),
             QRect(2 * iStep, 2 * iStep, area.width() - 2 * iStep, iFree - 2 * iStep));   // cut to the free area
    // In list order, the active window on top.
    const QList<QMdiSubWindow*> stack = wb.main->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    // The stacking order runs from the bottom to the top, so the last one is in front: the window
    // that was active before the command.
    QCOMPARE(stack.last(), windows[1]);
    QVERIFY(stack.indexOf(windows[0]) < stack.indexOf(windows[2]));
}

void MainWindowTest::closeKeysCloseTheActivePicture_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("Ctrl+F4") << QKeySequence(Qt::CTRL | Qt::Key_F4);
    QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
}

void MainWindowTest::closeKeysCloseTheActivePicture() {
    QFETCH(QKeySequence, key);
    TestFolder folder;
    Workbench wb;
    wb.main->show();
    // Shortcuts reach only an active window, so the keys have to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(wb.main.get()));
    // A QPointer turns null when its window is deleted, which is how the test sees that a picture
    // has really gone.
    QPointer<frmImage> pA = wb.Open(folder.WriteBitmap("a.bmp", 8, 8, 50));
    QPointer<frmImage> pB = wb.Open(folder.WriteBitmap("b.bmp", 8, 8, 51));
    pB->RunOperation(*findOperation("negative"));   // changed: the close asks first
    QVERIFY(pB->Dirty());
    wb.boxes.answers.push_back(host::IDCANCEL);
    QTest::keySequence(wb.main.get(), key);
    QVERIFY(pB);   // Cancel keeps it
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    wb.boxes.answers.push_back(host::IDNO);
    QTest::keySequence(wb.main.get(), key);
    // The window may be deleted only once events are handled, so this waits for it instead of
    // checking at once.
    QTRY_VERIFY(!pB);
    QVERIFY(pA);
    // The remaining picture becomes active by itself, so the next key press has something to
    // close.
    QCOMPARE(wb.Active(), pA.data());
    QTest::keySequence(wb.main.get(), key);   // not changed: closed without a question
    QTRY_VERIFY(!pA);
    QCOMPARE(wb.boxes.shown.size(), std::size_t{2});
    QTest::keySequence(wb.main.get(), key);   // nothing left: nothing happens
    QVERIFY(wb.main->isVisible());
}

void MainWindowTest::helpOpensOnlyTheWebPage() {
    Workbench wb;
    ShellStandIn shell;
    wb.Trigger("mnuHelp(0)");
    QCOMPARE(shell.calls.size(), std::size_t{1});
    // With no address stored, the built-in one is used.
    QCOMPARE(QString::fromStdString(shell.calls[0].sFile), QString(kDefaultWebAddress));
    QCOMPARE(shell.calls[0].eShowCmd, 1);
    storeWebAddress("file:///bin/sh");
    wb.Trigger("mnuHelp(0)");
    QCOMPARE(shell.calls.size(), std::size_t{1});   // refused: not a web address
    QVERIFY(wb.boxes.shown.empty());                // and the command shows nothing
    storeWebAddress("https://example.org/other");
    // The new address counts at once: the setting is read at every choice and not kept from the
    // start.
    wb.Trigger("mnuHelp(0)");
    QCOMPARE(QString::fromStdString(shell.calls.back().sFile), QString("https://example.org/other"));
    // Puts the default back, as the stored address would outlive this test.
    storeWebAddress(kDefaultWebAddress);
    wb.Trigger("mnuHelp(2)");
    QCOMPARE(wb.dialogs.iShown, 1);
}

// The widths are given beyond the room the right-hand panes take (R, 3090 twips for the name
// and size panes and their gaps, and the zoom pane with its gap, whose width depends on the
// face's digits).
void MainWindowTest::statusLayout_data() {
    QTest::addColumn<int>("beyond");   // twips beyond R
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("status");   // beyond R, or beyond 0 in the narrow layout
    QTest::newRow("worked example") << 4980 << true << 4980;
    // 960 twips at 15 to the pixel are 64 pixels, the least the message pane may have beside the
    // others. The next row leaves 945 twips, or 63 pixels, and the other panes are hidden.
    QTest::newRow("exactly 64 pixels left") << 960 << true << 960;
    QTest::newRow("one pixel fewer") << 960 - 15 << false << 960 - 15;
}

void MainWindowTest::statusLayout() {
    QFETCH(int, beyond);
    QFETCH(bool, wide);
    QFETCH(int, status);
    StatusStrip strip;
    QCOMPARE(strip.TwipsPerPixel(), 15);   // 96 dpi
    QCOMPARE(strip.lblStatus()->text(), QString("Ready."));
    QCOMPARE(strip.height(), 21);
    const int Z = strip.ZoomWidthTwips();
    const int R = strip.RightRoomTwips();
    // 3090 is twice a pane of 1515 and its gap of 30; Z + 30 is the zoom pane with its gap.
    QCOMPARE(R, 3090 + Z + 30);
    // " 1600%" fits the zoom pane whole.
    strip.SetZoomText("1600%");
    QCOMPARE(strip.lblZoom()->ShownText(), QString(" 1600%"));
    strip.show();
    // Laid out wide first, so the narrow row has to hide panes that are showing.
    strip.LayOut(R + 4980);
    strip.LayOut(R + beyond);
    QCOMPARE(strip.lblZoom()->isVisible(), wide);
    QCOMPARE(strip.lblImage()->isVisible(), wide);
    QCOMPARE(strip.lblSize()->isVisible(), wide);
    // In the narrow layout the message pane takes the whole strip: with 945 beyond R it gets R +
    // 945. The progress bar has the same width in both layouts.
    const int iStatus = wide ? status : R + status;
    QCOMPARE(strip.StatusWidthTwips(), iStatus);
    QCOMPARE(strip.ProgressWidthTwips(), iStatus);
    QCOMPARE(strip.lblStatus()->width(), iStatus / 15);
    QCOMPARE(strip.prgMain()->width(), iStatus / 15);
    if (wide) {
        // Zoom, name and size panes in that order, 2 pixels apart.
        QCOMPARE(strip.ZoomLeftTwips(), status + 30);
        QCOMPARE(strip.ImageLeftTwips(), status + 30 + Z + 30);
        // Adding the size pane's own 1515 to this gives status + Z + 3120, which is status + R,
        // the full width. So the panes fill the strip with nothing left over.
        QCOMPARE(strip.SizeLeftTwips(), status + 30 + Z + 30 + 1515 + 30);
        QCOMPARE(strip.lblZoom()->x(), (status + 30) / 15);
        QCOMPARE(strip.lblImage()->x(), (status + 30 + Z + 30) / 15);
        QCOMPARE(strip.lblSize()->width(), 1515 / 15);
        // QRect's right() is the last pixel inside, hence the - 1.
        QCOMPARE(strip.lblSize()->geometry().right(), (R + beyond) / 15 - 1);   // flush with the strip's edge
    }
    // Wide again after narrow: the panes come back in their places.
    strip.LayOut(R + 4980);
    QVERIFY(strip.lblZoom()->isVisible());
    QVERIFY(strip.lblImage()->isVisible());
    QCOMPARE(strip.ImageLeftTwips(), 4980 + 30 + Z + 30);

    // "#" means that a pane keeps its text, and other texts get a space in front. The name pane
    // was never set, so it is still empty.
    strip.SetStatus("word", "#", "#");
    QCOMPARE(strip.lblStatus()->text(), QString(" word"));
    QCOMPARE(strip.lblImage()->text(), QString());
    strip.SetStatus("#", "#", "#");
    QCOMPARE(strip.lblStatus()->text(), QString(" word"));
    // An empty text is not the same as "#": it clears the message and leaves just the leading
    // space.
    strip.SetStatus("", "img", "1 x 1");
    QCOMPARE(strip.lblStatus()->text(), QString(" "));
    QCOMPARE(strip.lblSize()->text(), QString(" 1 x 1"));

    // A name too long for its pane ends in "…" and is whole in the tooltip; a short one is
    // shown as it is.
    QCOMPARE(strip.lblImage()->ShownText(), QString(" img"));
    QCOMPARE(strip.lblImage()->toolTip(), QString());
    const QString sLong = QStringLiteral("long name with spaces in it.bmp");
    strip.SetStatus("#", sLong, "#");
    // text() keeps the whole name; only ShownText() is cut.
    QCOMPARE(strip.lblImage()->text(), " " + sLong);
    QVERIFY(strip.lblImage()->ShownText().endsWith(QChar(0x2026)));
    // Without the leading space and the "…" at the end, what is shown must be the beginning of the
    // name, so nothing is left out in the middle.
    QVERIFY(sLong.startsWith(strip.lblImage()->ShownText().mid(1).chopped(1)));
    QCOMPARE(strip.lblImage()->toolTip(), sLong);
    QVERIFY(QFontMetrics(strip.lblImage()->font()).horizontalAdvance(strip.lblImage()->ShownText()) <
            strip.lblImage()->contentsRect().width());
    // The message pane narrows with the window: its tooltip follows.
    strip.SetStatus("Opened /a/rather/long/path/to/a/picture.bmp.", "#", "#");
    // The strip is still at R + 4980, which gives the message 332 pixels, and there it needs no
    // tooltip. After the next call it has 64, and the tooltip carries the message without its
    // leading space.
    QCOMPARE(strip.lblStatus()->toolTip(), QString());
    strip.LayOut(R + 960);
    QCOMPARE(strip.lblStatus()->toolTip(), QString("Opened /a/rather/long/path/to/a/picture.bmp."));
}

// One picture is wider than it is high and the other the reverse, so swapped sides would show in
// the size text. The file's name appears without its folder.
void MainWindowTest::statusFollowsTheActiveDocument() {
    TestFolder folder;
    Workbench wb;
    frmImage* pA = wb.Open(folder.WriteBitmap("wide.bmp", 64, 32, 34));
    frmImage* pB = wb.Open(folder.WriteBitmap("tall.bmp", 16, 48, 35));
    wb.main->MdiArea()->setActiveSubWindow(pA);
    QCOMPARE(wb.ImageText(), QString(" wide.bmp"));
    QCOMPARE(wb.SizeText(), QString(" 64 x 32"));
    wb.main->MdiArea()->setActiveSubWindow(pB);
    QCOMPARE(wb.ImageText(), QString(" tall.bmp"));
    QCOMPARE(wb.SizeText(), QString(" 16 x 48"));
    QCOMPARE(wb.StatusText(), " Opened " + folder.Path("tall.bmp") + ".");   // the message is left alone
}

// Supplies main() with the application object that the windows need; the .moc file below belongs
// to the Q_OBJECT class declared in this source.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
