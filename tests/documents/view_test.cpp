// The document view's zoom, scrolling and drawing, and the sizes new windows start at: the
// pure rules with tables, then the real windows under the offscreen platform.

#include <QApplication>
#include <QMdiArea>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "StandIns.h"
#include "Workbench.h"
#include "documents/ImageView.h"
#include "documents/NewWindowSize.h"
#include "documents/ViewPicture.h"
#include "documents/ViewZoom.h"
#include "shell/StatusStrip.h"
#include "shell/WindowArrangement.h"
#include "support/pictures.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// A picture of single black and white pixels, white where x + y is odd.
QImage checkerboard(int iWidth, int iHeight) {
    QImage c(iWidth, iHeight, QImage::Format_RGB32);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) c.setPixel(x, y, (x + y) % 2 ? 0xffffffffu : 0xff000000u);
    return c;
}

// What a picture box shows of device pixels (0, 0) to size.
QImage drawn(const PictureBox& cBox, QSize size) {
    QImage c(size, QImage::Format_RGB32);
    // Red stands for "not painted": the pictures drawn here are compared pixel by pixel, so a spot
    // the box leaves out stays red and fails the comparison.
    c.fill(Qt::red);
    QPainter cPainter(&c);
    cBox.DrawDevicePixels(cPainter, QRect(QPoint(), size));
    return c;
}

void sendWheel(QWidget* pTarget, QPoint at, int iDelta, Qt::KeyboardModifiers eModifiers) {
    // The pixel delta stays empty, so the view has to work from the angle delta, where 120 units
    // make one notch; a positive value turns the wheel away from the user.
    QWheelEvent cEvent(QPointF(at), QPointF(pTarget->mapToGlobal(at)), QPoint(), QPoint(0, iDelta), Qt::NoButton,
                       eModifiers, Qt::NoScrollPhase, false);
    // sendEvent returns after the event has been handled, so a caller may check zoom and offset on
    // its next line without running the event loop.
    QApplication::sendEvent(pTarget, &cEvent);
}

// Builds one mouse event at a point given in the target's own coordinates. Apart from a release,
// the event reports the middle button as held, even for a move sent after the release; eButton
// names only the button that caused the event, and is NoButton for a move.
void sendMouse(QWidget* pTarget, QEvent::Type eType, QPoint at, Qt::MouseButton eButton) {
    QMouseEvent cEvent(eType, QPointF(at), QPointF(pTarget->mapToGlobal(at)), eButton,
                       eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::MiddleButton),
                       Qt::NoModifier);
    QApplication::sendEvent(pTarget, &cEvent);
}

// The scroll position as a point: x from the horizontal bar, y from the vertical one. It equals
// how far the picture's top left corner lies outside the frame.
QPoint offsetOf(const ImageView* pView) { return {pView->hscScroll()->value(), pView->vscScroll()->value()}; }

}  // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// is no test of its own: it fills the table, and the slot of the same name without the ending then
// runs once for each row, reading its values with QFETCH. A new test needs its declaration here as
// well as its body.
class ViewTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once, before the first test, so the preparation is in place when the
    // later tests create a Workbench.
    void initTestCase() { PrepareWorkbenchTests(); }
    void zoomSteps();
    void zoomText_data();
    void zoomText();
    void zoomedExtentAndFit_data();
    void zoomedExtentAndFit();
    void zoomAboutKeepsThePointInPlace_data();
    void zoomAboutKeepsThePointInPlace();
    void scrollRangesPerZoom_data();
    void scrollRangesPerZoom();
    void newWindowSize_data();
    void newWindowSize();
    void windowWithinTheScreen_data();
    void windowWithinTheScreen();
    void mainWindowOpensOnItsScreen();
    void displayImageIsTheBufferUpright();
    void halvedImageAveragesInsideThePicture();
    void drawsSharpSquaresAboveOneAndAveragesBelow();
    void overlayShowsInPlaceOfThePicture();
    void viewMenuZoomsTheActiveDocument();
    void ctrlWheelZoomsAboutTheCursor();
    void wheelKeysAndMiddleButtonScroll();
    void barsAndSizeFollowAResampleAtOnce();
    void newWindowsFitTheirPictures_data();
    void newWindowsFitTheirPictures();
    void combinedWindowFitsItsPicture();
};

void ViewTest::zoomSteps() {
    const QList<double> kSteps{1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1,
                               2,        3,        4,       6,       8,       12,      16,      24,      32};
    QCOMPARE(QList<double>(ZoomSteps().begin(), ZoomSteps().end()), kSteps);
    // The neighbours of 1 are not mirror images: one step in doubles, one step out goes to 2/3 and
    // not to 1/2.
    QCOMPARE(ZoomIn(1), 2.0);
    QCOMPARE(ZoomOut(1), 2.0 / 3);
    // Walking the whole way up and back visits every step.
    QList<double> up{kSteps.front()}, down{kSteps.back()};
    while (up.back() != ZoomIn(up.back())) up << ZoomIn(up.back());
    while (down.front() != ZoomOut(down.front())) down.prepend(ZoomOut(down.front()));
    // The two loops above end only because ZoomIn gives 32 back for 32 and ZoomOut gives 1/16 back
    // for 1/16. The way down is collected with prepend, so both lists ascend and can be compared
    // with the same steps.
    QCOMPARE(up, kSteps);
    QCOMPARE(down, kSteps);
    // A fitted zoom between steps goes to the nearer step in each direction; one that lands
    // on a step but for rounding counts as that step.
    QCOMPARE(ZoomIn(0.37), 0.5);
    // 0.37 lies between 1/3 and 1/2, so out gives 1/3, not the step below it.
    QCOMPARE(ZoomOut(0.37), 1.0 / 3);
    // Three ninths may miss 1/3 by a rounding error. Taken as just below 1/3, zooming in would go
    // to 1/3 and seem to do nothing; taken as 1/3 itself, it goes on to 1/2. The next check is the
    // same case from above, where out must reach 1/4.
    QCOMPARE(ZoomIn(3 * (1.0 / 9)), 0.5);
    QCOMPARE(ZoomOut(1.0 / 3 + 1e-12), 0.25);
    QCOMPARE(ClampZoom(100), 32.0);
    QCOMPARE(ClampZoom(0.001), 1.0 / 16);
}

// The rows pin down the number format: up to three significant digits with trailing zeros dropped
// (12.5, 8.33, 50), yet whole percentages of four digits written out in full.
void ViewTest::zoomText_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("text");
    QTest::newRow("actual pixels") << 1.0 << "100%";
    QTest::newRow("2") << 2.0 << "200%";
    // A general format limited to three significant digits would write this one as 1.6e+03.
    QTest::newRow("16") << 16.0 << "1600%";
    QTest::newRow("1/2") << 0.5 << "50%";
    QTest::newRow("1/3") << 1.0 / 3 << "33.3%";
    QTest::newRow("2/3") << 2.0 / 3 << "66.7%";
    QTest::newRow("1/8") << 0.125 << "12.5%";
    QTest::newRow("1/12") << 1.0 / 12 << "8.33%";
    QTest::newRow("1/16") << 1.0 / 16 << "6.25%";
    // 99.996 rounds to 100.0, which has to lose its decimal like the exact 100 does.
    QTest::newRow("a fit just below 1") << 0.99996 << "100%";
}

void ViewTest::zoomText() {
    QFETCH(double, zoom);
    QFETCH(QString, text);
    QCOMPARE(ZoomText(zoom), text);
}

// The expected extent is picture * zoom / ratio, rounded up, so that a pixel shown only in part
// still gets its place: 501 / 2 = 250.5 becomes 251.
void ViewTest::zoomedExtentAndFit_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("extent");
    QTest::newRow("actual pixels") << 500 << 1.0 << 1.0 << 500;
    QTest::newRow("actual pixels on a doubled screen: half the logical size") << 500 << 1.0 << 2.0 << 250;
    QTest::newRow("odd on a doubled screen: the last pixel whole") << 501 << 1.0 << 2.0 << 251;
    // 1.0 / 3 has no exact binary value, and rounding up makes that matter: an error just above
    // 100 must not turn into 101. The next row, 301 / 3 = 100.33, really has to go up.
    QTest::newRow("a third, exactly") << 300 << 1.0 / 3 << 1.0 << 100;
    QTest::newRow("a third, rounded up") << 301 << 1.0 / 3 << 1.0 << 101;
    QTest::newRow("16") << 6000 << 16.0 << 1.0 << 96000;
    QTest::newRow("1/16 of a 1-pixel picture still shows") << 1 << 1.0 / 16 << 1.0 << 1;
    QTest::newRow("nothing") << 0 << 2.0 << 1.0 << 0;
}

void ViewTest::zoomedExtentAndFit() {
    QFETCH(int, picture);
    QFETCH(double, zoom);
    QFETCH(double, ratio);
    QFETCH(int, extent);
    QCOMPARE(ZoomedExtent(picture, zoom, ratio), extent);
    // An empty picture has an extent but no zoom that would fit it to a room, so its row ends
    // here.
    if (picture == 0) return;
    // The fitted zoom fills the room along one side exactly and overflows neither.
    const QSize room(extent + 7, extent);
    // The room is 7 wider than it is high and the picture is square, so the height decides. For
    // 301 pixels at a third the room is 108 x 101 and the fit 101 / 301; multiplied back, it must
    // come to 101 again and not be rounded up to 102.
    const double dFit = FitZoom(QSize(picture, picture), room, ratio, false);
    QCOMPARE(ZoomedSize(QSize(picture, picture), dFit, ratio).height(), extent);
    QVERIFY(ZoomedSize(QSize(picture, picture), dFit, ratio).width() <= room.width());
    // One pixel in a room of 1000 would fit at a zoom of 1000; the result stops at 32, the last
    // step.
    QCOMPARE(FitZoom(QSize(1, 1), QSize(1000, 1000), 1.0), 32.0);   // kept within the steps
}

// The rule behind the rows is (offset + anchor) * to / from - anchor, for x and y separately. The
// offset is in zoomed pixels before the change, the expected one in zoomed pixels after it, and
// the anchor is measured from the frame's corner.
void ViewTest::zoomAboutKeepsThePointInPlace_data() {
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("from the corner") << QPoint(0, 0) << QPointF(0, 0) << 1.0 << 2.0 << QPoint(0, 0);
    // Picture point (60, 40) under (50, 30) goes to (120, 80) at 2; it stays under (50, 30).
    QTest::newRow("in, scrolled") << QPoint(10, 10) << QPointF(50, 30) << 1.0 << 2.0 << QPoint(70, 50);
    // The row before it run backwards: (70 + 50) / 2 - 50 = 10 and (50 + 30) / 2 - 30 = 10, so
    // zooming in and out again causes no drift.
    QTest::newRow("out again") << QPoint(70, 50) << QPointF(50, 30) << 2.0 << 1.0 << QPoint(10, 10);
    // 300 times an inexact third has to land on 100; cutting off the fraction instead of rounding
    // could give 99.
    QTest::newRow("to a third") << QPoint(300, 0) << QPointF(0, 0) << 1.0 << 1.0 / 3 << QPoint(100, 0);
}

void ViewTest::zoomAboutKeepsThePointInPlace() {
    QFETCH(QPoint, offset);
    QFETCH(QPointF, anchor);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QPoint, expected);
    QCOMPARE(ZoomAbout(offset, anchor, from, to), expected);
}

// hMax is compared only when the horizontal bar is expected and vMax only when both bars are; the
// zeros in the other rows are placeholders.
void ViewTest::scrollRangesPerZoom_data() {
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("vMax");
    // A 500 x 400 picture in a frame of 300 x 200 with bars 13 thick.
    QTest::newRow("1/4: fits") << 0.25 << false << false << 0 << 0;
    // The picture is 250 x 200 here. Its height equals the frame's, but a bar appears as soon as
    // the picture exceeds the frame less a bar's thickness, 200 - 13 = 187. The width of 250 stays
    // within 300 - 13 = 287, so there is no horizontal bar.
    QTest::newRow("1/2: taller than the frame less the bar") << 0.5 << false << true << 0 << 0;
    // With both bars shown, each takes its thickness from the other's view: 500 - (300 - 13) = 213
    // and 400 - (200 - 13) = 213.
    QTest::newRow("1") << 1.0 << true << true << 213 << 213;
    QTest::newRow("2") << 2.0 << true << true << 713 << 613;
    QTest::newRow("16") << 16.0 << true << true << 7713 << 6213;
}

void ViewTest::scrollRangesPerZoom() {
    QFETCH(double, zoom);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(int, hMax);
    QFETCH(int, vMax);
    const QSize picture = ZoomedSize(QSize(500, 400), zoom, 1.0);
    const ScrollLayout t = ComputeScrollLayout(300, 200, picture.width(), picture.height(), 13, 13);
    QCOMPARE(t.bHorizontal, horizontal);
    QCOMPARE(t.bVertical, vertical);
    if (horizontal) QCOMPARE(t.iHorizontalMax, hMax);
    if (vertical && horizontal) QCOMPARE(t.iVerticalMax, vMax);
    // Without a horizontal bar nothing is taken from the frame's height, so the range is the
    // picture's height less the full 200. In the row at 1/2 that is 0: the bar is there but has
    // nowhere to go.
    if (vertical && !horizontal) QCOMPARE(t.iVerticalMax, picture.height() - 200);
}

// The window column is the zoomed picture plus the extra, cut to the area: 640 + 30 = 670 and 480
// + 50 = 530 in the first row.
void ViewTest::newWindowSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QSize>("window");
    // Extra 30 x 50 around the picture, an area of 830 x 650: 800 x 600 of room.
    QTest::newRow("fits at actual pixels") << QSize(640, 480) << 1.0 << 1.0 << QSize(670, 530);
    QTest::newRow("exactly the room") << QSize(800, 600) << 1.0 << 1.0 << QSize(830, 650);
    // The width decides the zoom, 800 / 801. The height becomes 599.25, is rounded up to 600, and
    // the window still takes the whole area.
    QTest::newRow("one pixel more: fitted") << QSize(801, 600) << 1.0 << 800.0 / 801 << QSize(830, 650);
    QTest::newRow("fitted by its height") << QSize(1600, 2400) << 1.0 << 0.25 << QSize(430, 650);
    // The width alone would ask for 800 / 8000 = 0.1. At 1/4 the picture is 2000 x 250, so the
    // window's width is cut to the area's 830 while the height follows the picture, 250 + 50.
    QTest::newRow("a fit below 1/4 starts at 1/4, scrolling") << QSize(8000, 1000) << 1.0 << 0.25 << QSize(830, 300);
    QTest::newRow("doubled screen: device pixels count") << QSize(1600, 1200) << 2.0 << 1.0 << QSize(830, 650);
    // The room of 800 logical pixels holds 1600 device pixels, so the zoom is 1600 / 3200 = 0.5.
    // The height is 1200 * 0.5 / 2 = 300 logical pixels, plus 50.
    QTest::newRow("doubled screen, too large") << QSize(3200, 1200) << 2.0 << 0.5 << QSize(830, 350);
}

void ViewTest::newWindowSize() {
    QFETCH(QSize, picture);
    QFETCH(double, ratio);
    QFETCH(double, zoom);
    QFETCH(QSize, window);
    const NewWindowSize t = ChooseNewWindowSize(picture, ratio, QSize(30, 50), QSize(830, 650));
    QCOMPARE(t.dZoom, zoom);
    QCOMPARE(t.window, window);
}

void ViewTest::windowWithinTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("placed");
    const QMargins frame(4, 30, 4, 4);
    // The frame counts in the centring. With it the window is 1008 x 734, which leaves 196 on the
    // left and 83 above; the inside then starts at 196 + 4 = 200 and 83 + 30 = 113.
    QTest::newRow("room to spare: centred") << QRect(0, 0, 1400, 900) << QSize(1000, 700) << QRect(200, 113, 1000, 700);
    // Too large both ways, so the frame fills the screen and the inside gets the rest: 700 - 4 - 4
    // = 692 and 450 - 30 - 4 = 416.
    QTest::newRow("a screen at half the size in logical pixels")
        << QRect(0, 0, 700, 450) << QSize(1000, 700) << QRect(4, 30, 692, 416);
    // The free part starts at y = 40, so the inside starts at 40 + 30 = 70 and is 410 - 34 = 376
    // high. Code that took the screen to start at 0 would pass the row above and fail here.
    QTest::newRow("a panel above: the free part starts lower")
        << QRect(0, 40, 700, 410) << QSize(1000, 700) << QRect(4, 70, 692, 376);
}

void ViewTest::windowWithinTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QSize, wanted);
    QFETCH(QRect, placed);
    // The result is the window's inside without its frame; the margins give the frame's thickness
    // in the order left, top, right, bottom.
    QCOMPARE(WindowWithin(available, wanted, QMargins(4, 30, 4, 4)), placed);
}

// The offscreen screen (800 x 600) is smaller than the window's first size (1000 x 700).
void ViewTest::mainWindowOpensOnItsScreen() {
    Workbench wb;
    const QRect available = wb.main->screen()->availableGeometry();
    // Guards the test itself: on a screen with room for 1000 pixels the check below would pass
    // without any shrinking.
    QVERIFY(available.width() < 1000);
    // frameGeometry counts the title bar and borders too, so they have to be on the screen as well
    // as the inside.
    QVERIFY2(available.contains(wb.main->frameGeometry()),
             qPrintable(QString("%1 x %2").arg(wb.main->width()).arg(wb.main->height())));
}

// Widths whose rows are padded and one (4) whose rows end exactly where the buffer ends.
void ViewTest::displayImageIsTheBufferUpright() {
    for (const int iWidth : {1, 2, 3, 4, 5}) {
        const cDIBSection cBuffer = makeNoisePicture(iWidth, 3, 9 + static_cast<std::uint32_t>(iWidth));
        const QImage c = DisplayImage(cBuffer);
        QCOMPARE(c.size(), QSize(iWidth, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < iWidth; ++x) {
                // The buffer keeps its rows bottom up and its pixels as blue, green, red. Row 0 of
                // the image is therefore row 2 of the buffer, and the row length must come from
                // BytesPerScanLine, not from 3 * iWidth: five pixels fill 15 bytes, but a row
                // padded to a multiple of four takes 16.
                const std::uint8_t* p = cBuffer.DIBSectionBitsPtr() + cBuffer.BytesPerScanLine() * (2 - y) + 3 * x;
                QCOMPARE(c.pixel(x, y), qRgb(p[2], p[1], p[0]));
            }
    }
    // A section with no picture in it gives a null image, which a caller can test for.
    QVERIFY(DisplayImage(cDIBSection()).isNull());
}

void ViewTest::halvedImageAveragesInsideThePicture() {
    QImage c(3, 3, QImage::Format_RGB32);
    const QRgb kValues[3][3] = {{0x000000, 0x0000ff, 0x000010}, {0x00ff00, 0xff0000, 0x000020}, {0x101010, 0x202020, 0x030303}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) c.setPixel(x, y, 0xff000000u | kValues[y][x]);
    const QImage cHalf = HalvedImage(c);
    // An odd size is rounded up, 3 to 2, so the last row and column keep a place of their own.
    QCOMPARE(cHalf.size(), QSize(2, 2));
    // The block holds black, blue, green and red, so each channel sums to 255; the added 2 makes
    // the division by 4 round to nearest, 257 / 4 = 64 = 0x40. The mask leaves the alpha byte out
    // of the comparison.
    QCOMPARE(cHalf.pixel(0, 0) & 0xffffff, QRgb(0x404040));   // each channel (255 + 2) / 4
    // Only two of the block's four pixels exist. Dividing their sum by 4 all the same would give
    // 0x0c and darken the edge.
    QCOMPARE(cHalf.pixel(1, 0) & 0xffffff, QRgb(0x000018));   // the right edge: the mean of 0x10 and 0x20
    QCOMPARE(cHalf.pixel(0, 1) & 0xffffff, QRgb(0x181818));   // the bottom edge
    QCOMPARE(cHalf.pixel(1, 1) & 0xffffff, QRgb(0x030303));   // the corner: itself
}

void ViewTest::drawsSharpSquaresAboveOneAndAveragesBelow() {
    PictureBox cBox;
    cBox.SetPicture(checkerboard(8, 8));
    cBox.SetZoom(2);
    QCOMPARE(cBox.PictureSize(), QSize(16, 16));
    const QImage cAtTwo = drawn(cBox, QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(cAtTwo.pixel(x, y), cBox.Picture().pixel(x / 2, y / 2));
    // The widget paints the same squares, also from a part of the picture in the middle.
    cBox.resize(cBox.PictureSize());
    // The part starts at (3, 5), in the middle of a square two pixels wide. Its first pixel
    // belongs to picture pixel (1, 2), so squares laid out from the corner of the repainted part
    // instead of the picture's corner would be off by one.
    const QImage cGrabbed = cBox.grab(QRect(3, 5, 7, 6)).toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) QCOMPARE(cGrabbed.pixel(x, y), cAtTwo.pixel(3 + x, 5 + y));

    // Far along a wide picture at 32 the squares are still in their places.
    PictureBox cWide;
    // Red holds the low byte of the column number, green the high byte and blue the row, so no two
    // pixels share a colour and a shift by a single column shows.
    QImage cColumns(6000, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6000; ++x) cColumns.setPixel(x, y, qRgb(x & 0xff, x >> 8, 255 * y));
    cWide.SetPicture(cColumns);
    // The zoomed picture is 6000 * 32 = 192000 pixels wide, far more than a 16-bit coordinate can
    // hold.
    cWide.SetZoom(32);
    cWide.resize(cWide.PictureSize());
    // Starts 5 pixels into column 5990 and runs into column 5992; vertically it crosses the border
    // between the two rows at 32. Both kinds of edge are therefore inside the part compared.
    const QRect far(5990 * 32 + 5, 10, 64, 40);
    const QImage cFar = cWide.grab(far).toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < far.height(); ++y)
        for (int x = 0; x < far.width(); ++x)
            QCOMPARE(cFar.pixel(x, y), cColumns.pixel((far.left() + x) / 32, (far.top() + y) / 32));

    // At 1/2 each device pixel is the mean of a 2 x 2 block: 2 black, 2 white.
    cBox.SetZoom(0.5);
    // The sum of the four pixels is 510, and 510 / 4 = 127.5 is expected as 128 = 0x80, rounded
    // up.
    const QImage cAtHalf = drawn(cBox, QSize(4, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) QCOMPARE(cAtHalf.pixel(x, y) & 0xffffff, QRgb(0x808080));
    // At 1/3 and 1/16 the picture is smoothed too: no pixel is black or white.
    for (const double dZoom : {1.0 / 3, 1.0 / 16}) {
        // 48 divides by both 3 and 16, so a device pixel covers whole blocks of the picture.
        cBox.SetPicture(checkerboard(48, 48));
        cBox.SetZoom(dZoom);
        const QImage c = drawn(cBox, cBox.PictureSize());
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                const int iGray = qGray(c.pixel(x, y));
                // A block of 3 x 3 has four or five white pixels, a gray of about 113 or 142; a
                // block of 16 x 16 is half white, about 128. The bounds admit these and still rule
                // out a pixel picked without averaging.
                QVERIFY2(iGray > 100 && iGray < 155, qPrintable(QString("%1 at %2, %3").arg(iGray).arg(x).arg(y)));
            }
    }
}

void ViewTest::overlayShowsInPlaceOfThePicture() {
    PictureBox cBox;
    QImage cPicture(6, 4, QImage::Format_RGB32);
    cPicture.fill(Qt::black);
    cBox.SetPicture(cPicture);
    QImage cOverlay(2, 2, QImage::Format_RGB32);
    cOverlay.fill(Qt::white);
    // The rectangle is in picture pixels, not device pixels, so the overlay grows and moves with
    // the zoom.
    cBox.SetOverlay(QRect(3, 1, 2, 2), cOverlay);
    QVERIFY(cBox.HasOverlay());
    for (const double dZoom : {1.0, 4.0}) {
        cBox.SetZoom(dZoom);
        const QImage c = drawn(cBox, cBox.PictureSize());
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                // Maps a device pixel back to its picture pixel. At 4 the overlay covers device
                // columns 12 to 19 and rows 4 to 11.
                const bool bInside = QRect(3, 1, 2, 2).contains(int(x / dZoom), int(y / dZoom));
                QCOMPARE(c.pixel(x, y), bInside ? 0xffffffffu : 0xff000000u);
            }
    }
    cBox.ClearOverlay();
    // The zoom is still 4 from the loop, so (13, 5) is picture pixel (3, 1), the overlay's first,
    // which was white until it was cleared.
    QCOMPARE(drawn(cBox, cBox.PictureSize()).pixel(13, 5), 0xff000000u);
    // A new picture drops the overlay.
    cBox.SetOverlay(QRect(0, 0, 2, 2), cOverlay);
    // This is the same image as before: setting a picture drops the overlay even if its content
    // has not changed.
    cBox.SetPicture(cPicture);
    QVERIFY(!cBox.HasOverlay());
}

void ViewTest::viewMenuZoomsTheActiveDocument() {
    TestFolder folder;
    Workbench wb;
    wb.Trigger("mnuView(0)");   // no picture: nothing happens, nothing is asked
    QVERIFY(wb.boxes.shown.empty());
    frmImage* pA = wb.Open(folder.WriteBitmap("a.bmp", 120, 80, 1));
    frmImage* pB = wb.Open(folder.WriteBitmap("b.bmp", 60, 40, 2));
    // The window opened last is the active one, so this is the zoom of b.bmp. The space in front
    // is part of the pane's text.
    QCOMPARE(wb.main->Status()->lblZoom()->text(), QString(" 100%"));
    // On keyboards where plus is Shift and the equals key, the second shortcut lets Ctrl work
    // without Shift.
    QCOMPARE(wb.Item("mnuView(0)")->shortcuts(),
             QList<QKeySequence>({QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}));
    wb.Trigger("mnuView(0)");
    QCOMPARE(pB->View()->Zoom(), 2.0);
    // The widget itself takes the zoomed size, 60 x 40 times 2; scrolling moves it within the
    // frame.
    QCOMPARE(pB->View()->picImage()->size(), QSize(120, 80));
    QCOMPARE(wb.main->Status()->lblZoom()->text(), QString(" 200%"));
    // Each document keeps its own zoom, and the pane shows the active one's.
    wb.main->MdiArea()->setActiveSubWindow(pA);
    QCOMPARE(pA->View()->Zoom(), 1.0);
    QCOMPARE(wb.main->Status()->lblZoom()->text(), QString(" 100%"));
    wb.Trigger("mnuView(1)");
    wb.Trigger("mnuView(1)");
    // Two steps out from 1 lead over 2/3 to 1/2.
    QCOMPARE(pA->View()->Zoom(), 0.5);
    QCOMPARE(wb.main->Status()->lblZoom()->text(), QString(" 50%"));
    wb.main->MdiArea()->setActiveSubWindow(pB);
    // No zoom command comes between, so the change of active window alone has to refresh the pane.
    QCOMPARE(wb.main->Status()->lblZoom()->text(), QString(" 200%"));
    wb.Trigger("mnuView(2)");
    QCOMPARE(pB->View()->Zoom(), 1.0);
    // Fit in Window: the whole picture in the frame, no bar shown.
    pB->resize(400, 300);
    // Lets whatever the resize left in the event queue run, so that the fit below measures the
    // final frame.
    QCoreApplication::processEvents();
    wb.Trigger("mnuView(3)");
    ImageView* pView = pB->View();
    // 400 / 60 is about 6.7 and 300 / 40 is 7.5. Frame and bars take something off both, so the
    // bound is a loose one.
    QVERIFY(pView->Zoom() > 4);
    // isVisibleTo asks whether the bar would show if the window did, so the answer does not depend
    // on the window itself being on the screen.
    QVERIFY(!pView->hscScroll()->isVisibleTo(pB));
    QVERIFY(!pView->vscScroll()->isVisibleTo(pB));
    // The fit leaves the bars' room free although neither is shown, which agrees with the rule
    // that a picture must fit the frame less the bars to go without them.
    const QSize room = pView->Inner()->size() - QSize(pView->vscScroll()->width(), pView->hscScroll()->height());
    const QSize shown = pView->picImage()->size();
    QVERIFY(shown.width() == room.width() || shown.height() == room.height());
}

void ViewTest::ctrlWheelZoomsAboutTheCursor() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("w.bmp", 400, 300, 3));
    pImage->resize(300, 250);
    QCoreApplication::processEvents();
    ImageView* pView = pImage->View();
    // Both offsets need a picture larger than the frame, or the bars would hold them at 0; hence
    // the window of 300 x 250 for a picture of 400 x 300.
    pView->vscScroll()->setValue(20);
    pView->hscScroll()->setValue(30);
    // The picture point under the cursor: (30 + 50, 20 + 40).
    sendWheel(pView->picImage(), QPoint(80, 60), 120, Qt::ControlModifier);
    QCOMPARE(pView->Zoom(), 2.0);
    // The event's point is in the picture widget's coordinates, which lies 30 left and 20 up: (80,
    // 60) is at (50, 40) in the frame. At 2 that picture point is at (160, 120), so the offset
    // must be (110, 80).
    QCOMPARE(offsetOf(pView), QPoint(2 * 80 - 50, 2 * 60 - 40));
    // (160, 120) is now the point at (50, 40) in the frame, so this is the same cursor position
    // turned back by one notch.
    sendWheel(pView->picImage(), QPoint(160, 120), -120, Qt::ControlModifier);
    QCOMPARE(pView->Zoom(), 1.0);
    QCOMPARE(offsetOf(pView), QPoint(30, 20));
    // Half a notch does nothing yet; the other half makes the step.
    sendWheel(pView->picImage(), QPoint(80, 60), 60, Qt::ControlModifier);
    // The 60 units have to be remembered between events; wheels with fine steps send a notch in
    // such pieces.
    QCOMPARE(pView->Zoom(), 1.0);
    sendWheel(pView->picImage(), QPoint(80, 60), 60, Qt::ControlModifier);
    QCOMPARE(pView->Zoom(), 2.0);
}

void ViewTest::wheelKeysAndMiddleButtonScroll() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("k.bmp", 1000, 800, 4));
    pImage->resize(300, 250);
    QCoreApplication::processEvents();
    ImageView* pView = pImage->View();
    QScrollBar* pH = pView->hscScroll();
    QScrollBar* pV = pView->vscScroll();
    // The number of lines per notch is a platform setting, so it is asked for; a line is 32
    // pixels, which makes 96 for three lines.
    const int iWheel = QApplication::wheelScrollLines() * 32;
    // Down one notch, over the picture and over a bar alike; with Shift, sideways.
    sendWheel(pView->picImage(), QPoint(10, 10), -120, Qt::NoModifier);
    QCOMPARE(offsetOf(pView), QPoint(0, iWheel));
    // Left to itself a horizontal bar would take the wheel as its own and move sideways; here it
    // has to scroll the picture down.
    sendWheel(pH, QPoint(5, 5), -120, Qt::NoModifier);
    QCOMPARE(offsetOf(pView), QPoint(0, 2 * iWheel));
    sendWheel(pView->picImage(), QPoint(10, 10), -120, Qt::ShiftModifier);
    QCOMPARE(offsetOf(pView), QPoint(iWheel, 2 * iWheel));
    // The reverse case: over the vertical bar, Shift still means sideways, and turning the wheel
    // up goes back to the left.
    sendWheel(pV, QPoint(5, 5), 120, Qt::ShiftModifier);
    QCOMPARE(offsetOf(pView), QPoint(0, 2 * iWheel));

    // The keys, with the focus in the view.
    QCOMPARE(QApplication::focusWidget(), pView);
    pV->setValue(0);
    QTest::keyClick(pView, Qt::Key_PageDown);
    QCOMPARE(pV->value(), pV->pageStep());
    QTest::keyClick(pView, Qt::Key_PageUp);
    QCOMPARE(pV->value(), 0);
    QTest::keyClick(pView, Qt::Key_Down);
    QTest::keyClick(pView, Qt::Key_Right);
    QTest::keyClick(pView, Qt::Key_Right);
    // An arrow key moves one line of 32 pixels: right twice, down once.
    QCOMPARE(offsetOf(pView), QPoint(64, 32));
    QTest::keyClick(pView, Qt::Key_Left);
    QTest::keyClick(pView, Qt::Key_Up);
    QCOMPARE(offsetOf(pView), QPoint(32, 0));
    QTest::keyClick(pView, Qt::Key_End);
    // End goes to the last corner on both axes at once, and Home below to the first.
    QCOMPARE(offsetOf(pView), QPoint(pH->maximum(), pV->maximum()));
    QTest::keyClick(pView, Qt::Key_Home);
    QCOMPARE(offsetOf(pView), QPoint(0, 0));
    // A click in the trough moves by the extent in view.
    pH->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page is the width really in view, without the strip the vertical bar covers, so no
    // column is skipped between two pages.
    QCOMPARE(pH->value(), pView->Inner()->width() - pV->width());
    pH->setValue(0);

    // Dragging with the middle button pans: the picture follows the pointer.
    pV->setValue(100);
    pH->setValue(100);
    QWidget* pPicture = pView->picImage();
    sendMouse(pPicture, QEvent::MouseButtonPress, QPoint(150, 150), Qt::MiddleButton);
    sendMouse(pPicture, QEvent::MouseMove, QPoint(130, 110), Qt::NoButton);
    // The pointer went 20 left and 40 up, so the picture does too and the offsets grow by those
    // amounts, from (100, 100) to (120, 140).
    QCOMPARE(offsetOf(pView), QPoint(120, 140));
    sendMouse(pPicture, QEvent::MouseMove, QPoint(500, 500), Qt::NoButton);
    QCOMPARE(offsetOf(pView), QPoint(0, 0));   // not beyond the picture's edge
    sendMouse(pPicture, QEvent::MouseButtonRelease, QPoint(500, 500), Qt::MiddleButton);
    // sendMouse reports the middle button as held in this move as well, so it is the release that
    // must have ended the drag; a drag still running would scroll away from (0, 0).
    sendMouse(pPicture, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton);
    QCOMPARE(offsetOf(pView), QPoint(0, 0));
}

void ViewTest::barsAndSizeFollowAResampleAtOnce() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("r.bmp", 200, 150, 5));
    pImage->resize(300, 250);
    QCoreApplication::processEvents();
    ImageView* pView = pImage->View();
    QVERIFY(!pView->hscScroll()->isVisibleTo(pImage));
    // The answer the size dialog will give; it has to be set before the command that asks for it.
    wb.dialogs.size = SizeParams{900, 700};
    wb.Trigger("op:resample");
    // No resize or activation in between.
    const int W = pView->Inner()->width(), H = pView->Inner()->height();
    const int V = pView->vscScroll()->width(), S = pView->hscScroll()->height();
    QVERIFY(pView->hscScroll()->isVisibleTo(pImage));
    // The part in view is W - V wide because the vertical bar covers V, so the range is 900 - (W -
    // V); the height works the same way with S.
    QCOMPARE(pView->hscScroll()->maximum(), 900 - W + V);
    QCOMPARE(pView->vscScroll()->maximum(), 700 - H + S);
    QCOMPARE(wb.SizeText(), QString(" 900 x 700"));
    // The part in view, in picture pixels, at 2 and scrolled: what a preview computes; the
    // view says when it may have changed.
    int iChanges = 0;
    QObject cCounting;   // goes before iChanges, and the connection with it
    connect(pView, &ImageView::VisibleAreaChanged, &cCounting, [&iChanges] { ++iChanges; });
    pView->SetZoom(2.0, QPointF());
    // How many signals one change sends is left open; a listener has to cope with several.
    QVERIFY(iChanges > 0);
    pView->hscScroll()->setValue(40);
    pView->vscScroll()->setValue(20);
    // The offsets 40 and 20 are halved to picture pixels. The extent is rounded up, so a picture
    // pixel only half in view at the right or bottom edge still counts.
    QCOMPARE(pView->VisiblePictureRect(), QRect(20, 10, (W - V + 1) / 2, (H - S + 1) / 2));
    // At 1/4 the new picture fits again.
    pView->SetZoom(0.25);
    QVERIFY(!pView->hscScroll()->isVisibleTo(pImage));
    // 900 / 4 = 225 and 700 / 4 = 175.
    QCOMPARE(pView->picImage()->size(), QSize(225, 175));
}

void ViewTest::newWindowsFitTheirPictures_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("atActualPixels");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("small: actual pixels") << QSize(120, 90) << true << false;
    QTest::newRow("large: fitted") << QSize(1500, 1100) << false << false;
    // At 1/4 the strip is 1500 x 25: too wide for the 800-pixel screen but low enough to need no
    // vertical bar.
    QTest::newRow("a long strip: 1/4 with a bar") << QSize(6000, 100) << false << true;
}

void ViewTest::newWindowsFitTheirPictures() {
    QFETCH(QSize, picture);
    QFETCH(bool, atActualPixels);
    QFETCH(bool, scrolls);
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("n.bmp", picture.width(), picture.height(), 6));
    QCoreApplication::processEvents();
    ImageView* pView = pImage->View();
    const QRect area = wb.main->MdiArea()->viewport()->rect();
    // The window's geometry is relative to the area's viewport and includes its own frame, so the
    // whole window must be in reach without scrolling the area.
    QVERIFY2(area.contains(pImage->geometry()), qPrintable(QString("%1 x %2 at %3, %4")
                                                              .arg(pImage->width())
                                                              .arg(pImage->height())
                                                              .arg(pImage->x())
                                                              .arg(pImage->y())));
    QCOMPARE(pView->Zoom() == 1.0, atActualPixels);
    if (scrolls) QCOMPARE(pView->Zoom(), 0.25);
    QCOMPARE(pView->hscScroll()->isVisibleTo(pImage), scrolls);
    QVERIFY(!pView->vscScroll()->isVisibleTo(pImage));
    if (!scrolls) {
        // The picture takes the frame but for the bars' room, along one side at least.
        const QSize room = pView->Inner()->size() - QSize(pView->vscScroll()->width(), pView->hscScroll()->height());
        const QSize shown = pView->picImage()->size();
        QVERIFY(shown.width() <= room.width() && shown.height() <= room.height());
        QVERIFY(shown.width() == room.width() || shown.height() == room.height() || atActualPixels);
        // At actual pixels the window is made to measure: the room left after both bars is the
        // picture's size exactly, with no margin around it.
        if (atActualPixels) QCOMPARE(room, shown);
    }
    // A fitted zoom usually lies between the steps, so the expected text is worked out from the
    // view's zoom.
    QCOMPARE(wb.main->Status()->lblZoom()->text(), " " + ZoomText(pView->Zoom()));
}

void ViewTest::combinedWindowFitsItsPicture() {
    TestFolder folder;
    Workbench wb;
    wb.Open(folder.WriteBitmap("a.bmp", 150, 100, 7));
    wb.Open(folder.WriteBitmap("b.bmp", 150, 100, 8));
    // Like the size above, this answer must be in place before the command is triggered.
    wb.dialogs.combination = CombinationAnswer{1, 1, 2};
    wb.Trigger("op:combine");
    frmImage* pNew = wb.Active();
    // The two source documents stay open and the result is added as a third, which is also the
    // active one.
    QCOMPARE(wb.main->Documents().size(), 3);
    ImageView* pView = pNew->View();
    QCOMPARE(pView->picImage()->Picture().size(), QSize(150, 100));
    const QSize room = pView->Inner()->size() - QSize(pView->vscScroll()->width(), pView->hscScroll()->height());
    // A window made by a command starts at a size chosen from its picture, just as one opened from
    // a file does.
    QCOMPARE(room, QSize(150, 100));
    QVERIFY(!pView->hscScroll()->isVisibleTo(pNew));
    QCOMPARE(wb.SizeText(), QString(" 150 x 100"));
}

// QTEST_MAIN supplies main with a QApplication, which the widgets need. The include below brings
// in moc's output, needed because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(ViewTest)
#include "view_test.moc"
