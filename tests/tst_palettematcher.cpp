/*
 * Checks that PaletteMatcher's nearest-index search, in each kernel (portable, SSE2, AVX2), agrees
 * with Gr9Palette's plain reference scan, skipping kernels this processor cannot run. Probe
 * colours sample the whole RGB cube and add every palette entry and the midpoints between
 * neighbours, where ties are likely. Crafted two-colour palettes pin down ties, alpha handling and
 * extreme distances.
 */
#include "gr9palette.h"
#include "palettematcher.h"

#include <QtTest>

#include <memory>

// Lets Kernel be used as a Qt Test data column.
Q_DECLARE_METATYPE(PaletteMatcher::Kernel)

namespace {

using Kernel = PaletteMatcher::Kernel;

// Used only in row tags; any value other than Sse2 or Avx2 is shown as "portable".
const char *nameOf(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Sse2:
        return "SSE2";
    case Kernel::Avx2:
        return "AVX2";
    default:
        return "portable";
    }
}

// Adds one row per kernel and saturation, e.g. three saturations give nine rows, tagged like "AVX2
// at 0.6".
void addKernelRows(const QList<double> &saturations)
{
    QTest::addColumn<Kernel>("kernel");
    QTest::addColumn<double>("saturation");
    for (Kernel kernel : {Kernel::Portable, Kernel::Sse2, Kernel::Avx2})
        for (double saturation : saturations)
            QTest::addRow("%s at %g", nameOf(kernel), saturation) << kernel << saturation;
}

void skipUnlessRunsHere(Kernel kernel)
{
    // Skips the current row when runsHere reports that the kernel cannot run on this processor.
    if (!PaletteMatcher::runsHere(kernel))
        QSKIP("this processor lacks the instructions");
}

// Colours a stride apart through all 2^24, every other one with its alpha
// byte set; every palette entry, where rows 1 and 15 are equally near; and
// the midpoints of neighbouring entries, many of them equally near to both.
QVector<QRgb> probeColours(const Gr9Palette &palette)
{
    QVector<QRgb> colours;
    // A stride of 331 gives about 50,687 samples; odd values such as 331 (0x14B) get alpha 0xFF,
    // so kernels must ignore the alpha byte.
    for (quint32 rgb = 0; rgb < 1u << 24; rgb += 331)
        colours.append(rgb | (rgb & 1 ? 0xFF000000u : 0u));
    for (int i = 0; i < Gr9Palette::PaletteSize; ++i) {
        const QRgb entry = palette.matchPaletteColour(uchar(i));
        colours.append(entry);
        for (int step : {1, 16}) {
            // The uchar cast wraps past the end: for entry 255 step 1 pairs with entry 0, and
            // entry 250 step 16 pairs with entry 10.
            const QRgb other = palette.matchPaletteColour(uchar(i + step));
            colours.append(Gr9Palette::averageOfFour(entry, entry, other, other));
        }
    }
    return colours;
}

std::unique_ptr<Gr9Palette> paletteAt(double saturation)
{
    auto palette = std::make_unique<Gr9Palette>();
    palette->setSaturation(saturation);
    return palette;
}

std::unique_ptr<PaletteMatcher> matcherFor(const QRgb *entries)
{
    auto matcher = std::make_unique<PaletteMatcher>();
    matcher->setPalette(entries);
    return matcher;
}

} // namespace

class TestPaletteMatcher : public QObject
{
    Q_OBJECT

private slots:
    void everyKernelMatchesThePlainScan_data();
    void everyKernelMatchesThePlainScan();
    void matchColourByteMatchesThePlainScan_data();
    void matchColourByteMatchesThePlainScan();
    void nearestOfCraftedPalettes_data();
    void nearestOfCraftedPalettes();
    void portableKernelRunsEverywhere();
};

void TestPaletteMatcher::everyKernelMatchesThePlainScan_data()
{
    addKernelRows({0.0, 0.6, 1.0});
}

void TestPaletteMatcher::everyKernelMatchesThePlainScan()
{
    QFETCH(Kernel, kernel);
    QFETCH(double, saturation);
    skipUnlessRunsHere(kernel);
    const auto palette = paletteAt(saturation);
    const auto matcher = matcherFor(palette->matchPalette);
    for (QRgb colour : probeColours(*palette)) {
        // Builds the byte as the reference does: the high nibble from the nearest index and the
        // low nibble from luma shifted right by 4, e.g. index 0x37 and luma 200 give 0x3C.
        const int byte = (matcher->nearestIndex(colour, kernel) & 0xF0) | (Gr9Palette::lumaOf(colour) >> 4);
        if (byte != palette->matchColourByteReference(colour))
            QFAIL(qPrintable(QStringLiteral("colour %1: %2 instead of %3")
                                 .arg(colour, 8, 16, QChar('0'))
                                 .arg(byte, 2, 16)
                                 .arg(palette->matchColourByteReference(colour), 2, 16)));
    }
}

void TestPaletteMatcher::matchColourByteMatchesThePlainScan_data()
{
    QTest::addColumn<double>("saturation");
    // Adds 0.35, a saturation the kernel rows don't cover, and compares the production byte lookup
    // with the reference on the same probes.
    for (double saturation : {0.0, 0.35, 0.6, 1.0})
        QTest::addRow("%g", saturation) << saturation;
}

void TestPaletteMatcher::matchColourByteMatchesThePlainScan()
{
    QFETCH(double, saturation);
    const auto palette = paletteAt(saturation);
    for (QRgb colour : probeColours(*palette))
        QCOMPARE(palette->matchColourByte(colour), palette->matchColourByteReference(colour));
}

// Palettes of two colours: entries from `first` on hold the second colour,
// the ones before it the first.
void TestPaletteMatcher::nearestOfCraftedPalettes_data()
{
    QTest::addColumn<uint>("before");
    QTest::addColumn<uint>("after");
    QTest::addColumn<int>("first");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("nearest");
    // Distances are squared channel differences: 0x010100 is 2 from black but 1 from 0x020100, so
    // entry 200 wins; 0x010000 is 1 from both black and 0x020000, so the tie goes to index 0.
    QTest::newRow("one colour throughout") << 0x808080u << 0x808080u << 0 << 0xFFFFFFu << 0;
    QTest::newRow("exact match of the last entry") << 0x000000u << 0x102030u << 255 << 0x102030u << 255;
    QTest::newRow("exact match, alpha ignored") << 0x000000u << 0xFF102030u << 255 << 0x00102030u << 255;
    QTest::newRow("equally near, lower index wins") << 0x000000u << 0x020000u << 200 << 0x010000u << 0;
    QTest::newRow("earlier colour nearer by one") << 0x000000u << 0x020100u << 200 << 0x010000u << 0;
    QTest::newRow("later colour nearer by one") << 0x000000u << 0x020100u << 200 << 0x010100u << 200;
    QTest::newRow("farthest apart") << 0x000000u << 0xFFFFFFu << 17 << 0xFFFFFFu << 17;
    QTest::newRow("black against white") << 0xFFFFFFu << 0x000000u << 129 << 0x000000u << 129;
}

void TestPaletteMatcher::nearestOfCraftedPalettes()
{
    QFETCH(uint, before);
    QFETCH(uint, after);
    QFETCH(int, first);
    QFETCH(uint, colour);
    QFETCH(int, nearest);
    QRgb entries[PaletteMatcher::PaletteSize];
    for (int i = 0; i < PaletteMatcher::PaletteSize; ++i)
        entries[i] = i < first ? before : after;
    const auto matcher = matcherFor(entries);
    // Kernels this processor cannot run are passed over silently instead of skipping the whole
    // row.
    for (Kernel kernel : {Kernel::Portable, Kernel::Sse2, Kernel::Avx2})
        if (PaletteMatcher::runsHere(kernel))
            QCOMPARE(matcher->nearestIndex(colour, kernel), nearest);
}

void TestPaletteMatcher::portableKernelRunsEverywhere()
{
    QVERIFY(PaletteMatcher::runsHere(Kernel::Portable));
    // Whichever kernel fastestKernel picks must also report that it runs here.
    QVERIFY(PaletteMatcher::runsHere(PaletteMatcher::fastestKernel()));
}

// Builds a main without a GUI application, as these tests create no widgets.
QTEST_GUILESS_MAIN(TestPaletteMatcher)
#include "tst_palettematcher.moc"
