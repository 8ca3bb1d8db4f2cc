// The preview worker: which part of the picture it computes for the part in view, that what
// it shows is the operation's own result there, noise with the very draws the next noise
// command makes, and that of requests made in a row the latest is the one finished.

#include <mutex>
#include <vector>

#include <QTest>

#include "documents/ImageView.h"
#include "documents/PreviewWorker.h"
#include "engine/OperationTable.h"
#include "host/core/random.h"
#include "support/pictures.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

OperationCall callOf(const char* sWord, OperationParams params) { return OperationCall(*findOperation(sWord), std::move(params)); }

// An asymmetric 5 x 5 kernel: a mirrored or shifted region shows.
KernelParams asymmetricKernel() {
    KernelParams t{Kernel(5), 0};
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y) {
            t.cKernel.At(x, y) = 1 + (x + 2) * 5 + (y + 2);
            t.lWeight += t.cKernel.At(x, y);
        }
    return t;
}

// The operation run by itself on the whole picture, as the view shows it.
QImage wholeResult(const cDIBSection& cPicture, const OperationCall& call) {
    cDIBSection cCopy = copyOf(cPicture), cWork = copyOf(cPicture);
    cImageProcessDIB cEngine;
    call.Run(OpTarget{cEngine, cCopy, cWork});
    return DisplayImage(cCopy);
}

struct Named {
    const char* sName;
    OperationCall call;
};

std::vector<Named> previewedCalls() {
    return {{"kernel", callOf("kernel", asymmetricKernel())},
            {"hue", callOf("colourise", HueParams{2.25f})},
            {"palette", callOf("palette", PaletteParams{TINTOREL_PALETTE_FILE})},
            {"uniform noise", callOf("noise", NoiseParams{45, false})},
            {"random noise", callOf("noise", NoiseParams{30, true})},
            {"wide noise", callOf("noise", NoiseParams{250, false})}};
}

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void regions_data();
    void regions();
    void shownPixelsAreTheOperationsResult();
    void latestRequestWins();
};

void PreviewTest::regions_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QRect>("computed");
    QTest::addColumn<QRect>("shown");
    const QRect whole(0, 0, 100, 80);
    QTest::newRow("kernel inside: its half around") << "kernel" << QRect(10, 10, 20, 20) << QRect(8, 8, 24, 24) << QRect(10, 10, 20, 20);
    QTest::newRow("kernel at the corner: cut at the edges") << "kernel" << QRect(0, 0, 20, 20) << QRect(0, 0, 22, 22) << QRect(0, 0, 20, 20);
    QTest::newRow("kernel beyond the picture") << "kernel" << QRect(90, 70, 40, 40) << QRect(88, 68, 12, 12) << QRect(90, 70, 10, 10);
    QTest::newRow("palette: the whole picture") << "palette" << QRect(10, 10, 20, 20) << whole << whole;
    QTest::newRow("noise: the part in view") << "noise" << QRect(10, 10, 20, 20) << QRect(10, 10, 20, 20) << QRect(10, 10, 20, 20);
    QTest::newRow("nothing in view") << "hue" << QRect() << QRect() << QRect();
}

void PreviewTest::regions() {
    QFETCH(QString, kind);
    QFETCH(QRect, visible);
    QFETCH(QRect, computed);
    QFETCH(QRect, shown);
    OperationCall call = callOf("colourise", HueParams{});
    if (kind == "kernel") call = callOf("kernel", asymmetricKernel());
    if (kind == "palette") call = callOf("palette", PaletteParams{"any.pal"});
    if (kind == "noise") call = callOf("noise", NoiseParams{});
    const PreviewRegion t = PreviewRegionFor(call, visible, QSize(100, 80));
    QCOMPARE(t.computed, computed);
    QCOMPARE(t.shown, shown);
}

// Each operation on parts in view inside the picture, along its edges and the whole: the
// preview's pixels are the whole result's there. Noise previews with the stream the next
// command takes, and leaves it for that command: the command run afterwards gives the same.
void PreviewTest::shownPixelsAreTheOperationsResult() {
    const cDIBSection cPicture = makeNoisePicture(61, 47, 5);
    PreviewWorker cWorker(cPicture, 3, [](PreviewResult) {});
    const QRect parts[] = {{13, 9, 30, 25}, {0, 30, 20, 17}, {41, 0, 20, 12}, {0, 0, 61, 47}};
    for (const Named& c : previewedCalls())
        for (const QRect& visible : parts) {
            const QString sCase = QString("%1 on %2,%3 %4x%5").arg(c.sName).arg(visible.x()).arg(visible.y()).arg(visible.width()).arg(visible.height());
            host::SeedRandom(77);
            const PreviewResult t = cWorker.Compute(c.call, visible, host::PeekRandomStream());
            QVERIFY2(!t.cPicture.IsNull(), qPrintable(sCase));
            const QRect expectedRegion = PreviewRegionFor(c.call, visible, QSize(61, 47)).shown;
            QCOMPARE(t.region, expectedRegion);
            host::SeedRandom(77);
            const QImage cExpected = wholeResult(cPicture, c.call).copy(expectedRegion);
            QVERIFY2(t.cPicture.Image() == cExpected, qPrintable(sCase));
        }
}

// Requests made one after another: whatever is finished on the way comes in order, and the
// last request's preview is the one heard last.
void PreviewTest::latestRequestWins() {
    const cDIBSection cPicture = makeNoisePicture(400, 300, 9);
    std::mutex cLock;
    std::vector<std::uint64_t> heard;
    PreviewWorker cWorker(cPicture, 2, [&](PreviewResult t) {
        std::lock_guard lock(cLock);
        heard.push_back(t.uSerial);
    });
    std::uint64_t uLast = 0;
    for (int iPercent = 1; iPercent <= 20; ++iPercent)
        uLast = cWorker.Request(callOf("palette", PaletteParams{TINTOREL_PALETTE_FILE}), QRect(0, 0, 400, 300 - iPercent));
    QTRY_VERIFY([&] {
        std::lock_guard lock(cLock);
        return !heard.empty() && heard.back() == uLast;
    }());
    std::lock_guard lock(cLock);
    QVERIFY(std::is_sorted(heard.begin(), heard.end()));
}

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
