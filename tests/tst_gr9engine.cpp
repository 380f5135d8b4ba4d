/*
 * Checks Gr9Engine piece by piece. It covers the hue vote of one span, the span hues chosen over
 * whole line pairs, the built-in test pattern and the saturation setting. It also converts the
 * JPEG test photo and compares cells, previews and span edges with values recomputed here. Most
 * tests reach the engine's arrays directly, and some set matchedCells by hand to test
 * chooseSpanHues apart from conversion. A replaced global operator new counts allocations, so a
 * conversion can be shown to make none.
 */
#include "gr9engine.h"
#include "testpicture.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Counts every allocation of this test program, to show that a conversion
// makes none.
static std::atomic<long> allocationCount{0};

// A size of zero still takes a one-byte block, so each call returns a distinct non-null pointer;
// when malloc fails it throws bad_alloc, as the standard operator does.
void *operator new(std::size_t size)
{
    ++allocationCount;
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// Blocks come from malloc, so both forms of delete hand them back to free; the sized form ignores
// the size.
void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

// First cell column of each span of a line pair; the odd line's spans are
// counted from cell 80 of the pair.
constexpr int spanStarts[13] = {0, 8, 31, 45, 57, 69, 78, 80, 96, 118, 130, 142, 154};
// Span k covers the cells from spanStarts[k] up to, but not including, spanEnds[k] of a 160-cell
// line pair. Spans 0 to 6 cover the even line's cells 0 to 79 and spans 7 to 12 the odd line's
// cells 80 to 159; widths run from 2 (span 6) to 23 (span 1).
constexpr int spanEnds[13] = {8, 31, 45, 57, 69, 78, 80, 96, 118, 130, 142, 154, 160};

// Only chooseSpanHues runs, so span choice is tested without any picture. The copy is unchecked,
// so matched must not be longer than matchedCells; every caller passes CellCount bytes.
std::unique_ptr<Gr9Engine> engineWithMatchedCells(const std::vector<uchar> &matched)
{
    auto engine = std::make_unique<Gr9Engine>();
    std::copy(matched.begin(), matched.end(), engine->matchedCells);
    engine->chooseSpanHues(engine->matchedCells, engine->outputCells);
    return engine;
}

// The tests read cells and span hues straight after this call, so they rely on loadPicture
// converting the picture as well as storing it.
std::unique_ptr<Gr9Engine> engineWithPicture(const QVector<QRgb> &pixels)
{
    auto engine = std::make_unique<Gr9Engine>();
    engine->loadPicture(pixels.constData());
    return engine;
}

template <typename T, std::size_t N>
bool sameArray(const T (&a)[N], const T (&b)[N])
{
    // Compares raw bytes over the whole array; the template makes both arguments the same element
    // type and length.
    return std::memcmp(a, b, sizeof a) == 0;
}

// Equal only when every listed array matches byte for byte, from the source pixels through the
// previews to the cells and span hues.
bool sameState(const Gr9Engine &a, const Gr9Engine &b)
{
    return sameArray(a.sourcePixels, b.sourcePixels) && sameArray(a.matchPreview, b.matchPreview)
        && sameArray(a.averagePreview, b.averagePreview) && sameArray(a.outputPreview, b.outputPreview)
        && sameArray(a.grayPreview, b.grayPreview) && sameArray(a.greenPreview, b.greenPreview)
        && sameArray(a.chromaPreview, b.chromaPreview) && sameArray(a.cellColours, b.cellColours)
        && sameArray(a.matchedCells, b.matchedCells) && sameArray(a.outputCells, b.outputCells)
        && sameArray(a.spanHues, b.spanHues);
}

} // namespace

class TestGr9Engine : public QObject
{
    Q_OBJECT

private slots:
    void dominantHue_data();
    void dominantHue();
    void workedExampleOfTheFirstLinePair();
    void everySpanIsChosenOnItsOwn();
    void lastSpanFillsTheLastHue();
    void uniformCellsGiveTheirOwnHue();

    void testPatternPixels_data();
    void testPatternPixels();
    void testPatternBandEdges_data();
    void testPatternBandEdges();
    void testPatternFollowsTheSaturation();
    void modesAboveSixShowTheSource();
    void saturationPercent_data();
    void saturationPercent();

    void loadedPictureKeepsItsPixels();
    void allBlackPicture();
    void realPictureConvertsTheSameTwice();
    void convertGivesWhatThePlainScanGives_data();
    void convertGivesWhatThePlainScanGives();
    void outputCellsKeepTheMatchedLuminance();
    void previewsFollowTheCells();
    void chromaChangesOnlyAtSpanEdges();
    void convertAllocatesNothing();

private:
    // Decoded once when the test object is built and shared by every slot; a test that alters
    // pixels works on a copy.
    QVector<QRgb> photo = decodedTestPhotoPixels();
};

void TestGr9Engine::dominantHue_data()
{
    QTest::addColumn<QByteArray>("run");
    QTest::addColumn<int>("hue");
    // Each byte is one cell, with the hue in the high nibble and the luminance in the low one. The
    // rows show that only hues are counted and that ties go to the lower hue (3 over 5, 7 over E,
    // 0 over 4). An empty run gives 0, and the result keeps only the hue nibble.
    QTest::newRow("empty") << QByteArray() << 0x00;
    QTest::newRow("worked example: 3 and 5 tie, 3 wins")
        << QByteArray::fromHex("35523 75a013c5809") << 0x30;
    QTest::newRow("four of 3, four of 5") << QByteArray::fromHex("3050305030503050") << 0x30;
    // Hue 0 holds five of the nine cells (0F, 01, 02, 03, 05) against four of hue 3.
    QTest::newRow("greys win a span") << QByteArray::fromHex("0f31013202330334 05") << 0x00;
    QTest::newRow("luminance plays no part") << QByteArray::fromHex("7f70e0e1") << 0x70;
    QTest::newRow("hue 15 alone") << QByteArray::fromHex("fa") << 0xF0;
    QTest::newRow("two hues tie once, grey wins") << QByteArray::fromHex("4f00") << 0x00;
    QTest::newRow("23 of one hue") << QByteArray(23, char(0xC4)) << 0xC0;
}

void TestGr9Engine::dominantHue()
{
    QFETCH(QByteArray, run);
    QFETCH(int, hue);
    QCOMPARE(Gr9Engine::dominantHue(reinterpret_cast<const uchar *>(run.constData()), quint32(run.size())), hue);
}

void TestGr9Engine::workedExampleOfTheFirstLinePair()
{
    // Span 0 of pair 0 holds hues 3, 5, 3, 5, 0, 3, 5, 0. Hues 3 and 5 tie at three and 3 wins, so
    // every cell takes hue 3 and keeps its luminance: 52 becomes 32. Cells 78 and 79 form span 6,
    // where 4 and 0 tie and 0 wins. Every other cell is $11, which gives hue $10.
    std::vector<uchar> matched(Gr9Engine::CellCount, 0x11);
    const uchar firstSpan[8] = {0x35, 0x52, 0x37, 0x5A, 0x01, 0x3C, 0x58, 0x09};
    std::copy(std::begin(firstSpan), std::end(firstSpan), matched.begin());
    matched[78] = 0x4F;
    matched[79] = 0x00;
    const auto engine = engineWithMatchedCells(matched);

    const uchar expectedFirstSpan[8] = {0x35, 0x32, 0x37, 0x3A, 0x31, 0x3C, 0x38, 0x39};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(int(engine->outputCells[i]), int(expectedFirstSpan[i]));
    QCOMPARE(int(engine->spanHues[0]), 0x30);
    QCOMPARE(int(engine->outputCells[78]), 0x0F);
    QCOMPARE(int(engine->outputCells[79]), 0x00);
    QCOMPARE(int(engine->spanHues[6]), 0x00);
    QCOMPARE(int(engine->outputCells[8]), 0x11);
    QCOMPARE(int(engine->outputCells[80]), 0x11);
    QCOMPARE(int(engine->spanHues[7]), 0x10);
}

// Each span of each line pair gets a hue of its own, held by all but the
// first cell of spans wider than two, which holds a hue that must give way.
void TestGr9Engine::everySpanIsChosenOnItsOwn()
{
    std::vector<uchar> matched(Gr9Engine::CellCount);
    for (int pair = 0; pair < 120; ++pair) {
        for (int span = 0; span < 13; ++span) {
            const int hue = (pair + span) % 16;
            for (int cell = spanStarts[span]; cell < spanEnds[span]; ++cell) {
                // Two-cell spans are left out: their single outvoted cell would tie the other, and
                // at hue 15 that tie would go to the wrapped hue 0.
                const bool outvoted = cell == spanStarts[span] && spanEnds[span] - spanStarts[span] > 2;
                const int cellHue = outvoted ? (hue + 1) % 16 : hue;
                // Luminances vary from cell to cell, so the check below shows that each output
                // cell keeps its own low nibble.
                matched[pair * 160 + cell] = uchar(cellHue << 4 | (cell * 7 + pair) % 16);
            }
        }
    }
    const auto engine = engineWithMatchedCells(matched);
    for (int pair = 0; pair < 120; ++pair) {
        for (int span = 0; span < 13; ++span) {
            const int hue = (pair + span) % 16 << 4;
            QCOMPARE(int(engine->spanHues[pair * 13 + span]), hue);
            for (int cell = pair * 160 + spanStarts[span]; cell < pair * 160 + spanEnds[span]; ++cell)
                QCOMPARE(int(engine->outputCells[cell]), hue | (matched[cell] & 0x0F));
        }
    }
}

void TestGr9Engine::lastSpanFillsTheLastHue()
{
    std::vector<uchar> matched(Gr9Engine::CellCount, 0x22);
    // Cells 19194 to 19199 are span 12 of pair 119 (119 * 160 + 154), which is entry 1559, the
    // last one. Cell 19193 ends span 11 and is outvoted 11 to 1 by $22, so it becomes $21.
    for (int cell = 19194; cell < 19200; ++cell)
        matched[cell] = 0xD7;
    matched[19193] = 0xB1;
    const auto engine = engineWithMatchedCells(matched);
    QCOMPARE(int(engine->spanHues[1559]), 0xD0);
    QCOMPARE(int(engine->spanHues[1558]), 0x20);
    QCOMPARE(int(engine->outputCells[19194]), 0xD7);
    QCOMPARE(int(engine->outputCells[19193]), 0x21);
}

void TestGr9Engine::uniformCellsGiveTheirOwnHue()
{
    const auto engine = engineWithMatchedCells(std::vector<uchar>(Gr9Engine::CellCount, 0x6B));
    for (uchar cell : engine->outputCells)
        QCOMPARE(int(cell), 0x6B);
    for (uchar hue : engine->spanHues)
        QCOMPARE(int(hue), 0x60);
}

void TestGr9Engine::testPatternPixels_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QVector<uint>>("modes");
    QTest::newRow("top left, byte 00") << 0 << 0
        << QVector<uint>{0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0xAAAAAA};
    QTest::newRow("top right, byte 0F") << 319 << 0
        << QVector<uint>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x76FF74, 0xAAAAAA};
}

void TestGr9Engine::testPatternPixels()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QVector<uint>, modes);
    // With nothing loaded, previewPixel draws the built-in test pattern; each data row lists the
    // colours of modes 0 to 6 at one pixel.
    Gr9Engine engine;
    for (int mode = 0; mode < 7; ++mode)
        QCOMPARE(engine.previewPixel(quint16(x), quint16(y), quint8(mode)), QRgb(modes[mode]));
}

void TestGr9Engine::testPatternBandEdges_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("gridByte");
    // The pattern is a 16 x 16 grid of cell bytes: the hue is the row band y / 15 and the
    // luminance the column band x / 20. Row 15 therefore starts hue 1 and column 20 starts
    // luminance 1, and (165, 100) gives band 6 and column 8, byte $68.
    QTest::newRow("row 14") << 0 << 14 << 0x00;
    QTest::newRow("row 15") << 0 << 15 << 0x10;
    QTest::newRow("column 19") << 19 << 0 << 0x00;
    QTest::newRow("column 20") << 20 << 0 << 0x01;
    QTest::newRow("bottom left") << 0 << 239 << 0xF0;
    QTest::newRow("bottom right") << 319 << 239 << 0xFF;
    QTest::newRow("middle") << 165 << 100 << 0x68;
}

void TestGr9Engine::testPatternBandEdges()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, gridByte);
    Gr9Engine engine;
    const quint16 px = quint16(x), py = quint16(y);
    const uchar c = uchar(gridByte);
    for (quint8 mode : {ModeOriginal, ModeGtia, ModeAtariPal, ModeOutput})
        QCOMPARE(engine.previewPixel(px, py, mode), engine.matchPaletteColour(c));
    QCOMPARE(engine.previewPixel(px, py, ModeGray), Gr9Palette::grayColour(c));
    QCOMPARE(engine.previewPixel(px, py, ModeGreen), Gr9Palette::greenColour(c));
    // In the test pattern, chroma shows the band's hue at luminance 10 of the match palette.
    QCOMPARE(engine.previewPixel(px, py, ModeChroma), engine.matchPaletteColour(uchar((c & 0xF0) | 10)));
}

void TestGr9Engine::testPatternFollowsTheSaturation()
{
    Gr9Engine engine;
    // Pixel (319, 45) is byte $3F. Changing the saturation alone leaves the drawn pattern as it
    // was; only makeTestPattern redraws it with the new palette, after which the chroma column
    // keeps hue 3 at luminance 10.
    const QRgb before = engine.previewPixel(319, 45, ModeOriginal);
    QCOMPARE(before, QRgb(0xFF6666));
    engine.setSaturationPercent(100);
    QCOMPARE(engine.previewPixel(319, 45, ModeOriginal), before);
    engine.makeTestPattern();
    QCOMPARE(engine.previewPixel(319, 45, ModeOriginal), QRgb(0xFF0000));
    QCOMPARE(engine.previewPixel(0, 45, ModeChroma), engine.matchPaletteColour(0x3A));
}

void TestGr9Engine::modesAboveSixShowTheSource()
{
    auto engine = engineWithPicture(photo);
    // Samples every seventh row and third column; mode numbers from 7 up, including 255, fall back
    // to the source picture.
    for (int y = 0; y < 240; y += 7) {
        for (int x = 0; x < 320; x += 3) {
            const QRgb source = engine->previewPixel(quint16(x), quint16(y), ModeOriginal);
            QCOMPARE(engine->previewPixel(quint16(x), quint16(y), 7), source);
            QCOMPARE(engine->previewPixel(quint16(x), quint16(y), 255), source);
        }
    }
}

void TestGr9Engine::saturationPercent_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("saturation");
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("50") << 50.0 << 0.5;
    QTest::newRow("55") << 55.0 << 0.55;
    QTest::newRow("100") << 100.0 << 1.0;
}

void TestGr9Engine::saturationPercent()
{
    QFETCH(double, percent);
    QFETCH(double, saturation);
    Gr9Engine engine;
    engine.setSaturationPercent(percent);
    // The comparison is exact, so the engine must reach the very double the literal gives. Its
    // match palette must also equal the one a Gr9Palette builds for that saturation.
    QVERIFY(engine.saturation == saturation);
    Gr9Palette reference;
    reference.setSaturation(saturation);
    QVERIFY(sameArray(engine.matchPalette, reference.matchPalette));
}

void TestGr9Engine::loadedPictureKeepsItsPixels()
{
    QVector<QRgb> pixels = photo;
    // Clearing the alpha byte of every fifth pixel shows that the original preview returns pixels
    // unchanged, alpha included, even after a new saturation and a conversion.
    for (int i = 0; i < pixels.size(); i += 5)
        pixels[i] &= 0x00FFFFFF;
    auto engine = engineWithPicture(pixels);
    engine->setSaturationPercent(20);
    engine->convert();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            QCOMPARE(engine->previewPixel(quint16(x), quint16(y), ModeOriginal), pixels[y * 320 + x]);
}

void TestGr9Engine::allBlackPicture()
{
    // Opaque black gives all-zero cells and hues and black in every preview from ModeGtia to
    // ModeGreen. Chroma still shows a colour because it replaces the luminance with 8, as
    // previewsFollowTheCells checks.
    const auto engine = engineWithPicture(QVector<QRgb>(Gr9Engine::PixelCount, 0xFF000000));
    for (int cell = 0; cell < Gr9Engine::CellCount; ++cell) {
        QCOMPARE(int(engine->matchedCells[cell]), 0);
        QCOMPARE(int(engine->outputCells[cell]), 0);
    }
    for (uchar hue : engine->spanHues)
        QCOMPARE(int(hue), 0);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            for (quint8 mode = ModeGtia; mode <= ModeGreen; ++mode)
                QCOMPARE(engine->previewPixel(quint16(x), quint16(y), mode), QRgb(0));
            QCOMPARE(engine->previewPixel(quint16(x), quint16(y), ModeChroma), QRgb(0x7A7A79));
        }
    }
}

void TestGr9Engine::realPictureConvertsTheSameTwice()
{
    // first is only loaded, while second is loaded and converted again; equal states show that one
    // more conversion changes nothing.
    const auto first = engineWithPicture(photo);
    const auto second = engineWithPicture(photo);
    second->convert();
    QVERIFY(sameState(*first, *second));

    // The picture is varied enough to exercise many hues and luminances.
    QSet<int> hues, luminances;
    for (uchar cell : first->outputCells) {
        hues.insert(cell >> 4);
        luminances.insert(cell & 0x0F);
    }
    QVERIFY2(hues.size() >= 6, qPrintable(QString::number(hues.size())));
    QCOMPARE(luminances.size(), 16);
}

void TestGr9Engine::convertGivesWhatThePlainScanGives_data()
{
    QTest::addColumn<int>("percent");
    QTest::newRow("0") << 0;
    QTest::newRow("60") << 60;
    QTest::newRow("100") << 100;
}

void TestGr9Engine::convertGivesWhatThePlainScanGives()
{
    QFETCH(int, percent);
    const auto fast = engineWithPicture(photo);
    const auto plain = engineWithPicture(photo);
    for (Gr9Engine *engine : {fast.get(), plain.get()})
        engine->setSaturationPercent(percent);
    fast->convert();
    plain->convertReference();
    QVERIFY(sameState(*fast, *plain));
}

void TestGr9Engine::outputCellsKeepTheMatchedLuminance()
{
    // One engine is converted again at three saturations, so anything left over from an earlier
    // conversion would show.
    auto engine = engineWithPicture(photo);
    for (int percent : {0, 60, 100}) {
        engine->setSaturationPercent(percent);
        engine->convert();
        for (int cell = 0; cell < Gr9Engine::CellCount; ++cell) {
            // The luminance nibble is lumaOf of the cell colour shifted right by four. Span choice
            // may change only the hue nibble, and span hues carry no luminance.
            const int luminance = Gr9Palette::lumaOf(engine->cellColours[cell]) >> 4;
            QCOMPARE(engine->matchedCells[cell] & 0x0F, luminance);
            QCOMPARE(engine->outputCells[cell] & 0x0F, luminance);
        }
        for (uchar hue : engine->spanHues)
            QCOMPARE(hue & 0x0F, 0);
    }
}

void TestGr9Engine::previewsFollowTheCells()
{
    const auto engine = engineWithPicture(photo);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Each cell is four pixels wide and one row tall, 80 to a row: x = 13, y = 2 gives
            // cell 2 * 80 + 3 = 163, built from source pixels 12 to 15 of row 2.
            const int cell = y * 80 + x / 4;
            const uchar m = engine->matchedCells[cell];
            const uchar o = engine->outputCells[cell];
            const quint16 px = quint16(x), py = quint16(y);
            const QRgb *p = &photo[y * 320 + x / 4 * 4];
            QCOMPARE(engine->previewPixel(px, py, ModeGtia), Gr9Palette::averageOfFour(p[0], p[1], p[2], p[3]));
            QCOMPARE(engine->previewPixel(px, py, ModeAtariPal), engine->matchPaletteColour(m));
            QCOMPARE(engine->previewPixel(px, py, ModeOutput), engine->outputPaletteColour(o));
            QCOMPARE(engine->previewPixel(px, py, ModeGray), Gr9Palette::grayColour(m));
            QCOMPARE(engine->previewPixel(px, py, ModeGreen), Gr9Palette::greenColour(m));
            // For a loaded picture, chroma is the output hue at luminance 8 of the output palette,
            // unlike the test pattern's luminance 10 of the match palette.
            QCOMPARE(engine->previewPixel(px, py, ModeChroma), engine->outputPaletteColour(uchar((o & 0xF0) | 8)));
            QCOMPARE(engine->matchedCells[cell], engine->matchColourByte(engine->cellColours[cell]));
        }
    }
}

void TestGr9Engine::chromaChangesOnlyAtSpanEdges()
{
    // Edges are span starts times four pixels. Even-line cells 8, 31, 45, 57, 69 and 78 give 32 to
    // 312; odd-line cells 96 to 154, less 80, give 64 to 296. Inside a span chroma is flat,
    // because the hue is shared and the luminance fixed, and rows alternate between the two lines
    // of a pair.
    const QSet<int> evenEdges{32, 124, 180, 228, 276, 312};
    const QSet<int> oddEdges{64, 152, 200, 248, 296};
    const auto engine = engineWithPicture(photo);
    QSet<int> seenEven, seenOdd;
    for (int y = 0; y < 240; ++y) {
        for (int x = 1; x < 320; ++x) {
            if (engine->previewPixel(quint16(x), quint16(y), ModeChroma)
                == engine->previewPixel(quint16(x - 1), quint16(y), ModeChroma))
                continue;
            QSet<int> &seen = y % 2 ? seenOdd : seenEven;
            QVERIFY2((y % 2 ? oddEdges : evenEdges).contains(x), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            seen.insert(x);
        }
    }
    // The picture changes hue at every span edge somewhere.
    QCOMPARE(seenEven, evenEdges);
    QCOMPARE(seenOdd, oddEdges);
}

void TestGr9Engine::convertAllocatesNothing()
{
    auto engine = engineWithPicture(photo);
    // The count is read before the calls and the difference is taken before QCOMPARE runs, so only
    // setSaturationPercent, convert and loadPicture are measured.
    const long before = allocationCount;
    engine->setSaturationPercent(35);
    engine->convert();
    engine->loadPicture(photo.constData());
    QCOMPARE(allocationCount - before, 0L);
}

QTEST_GUILESS_MAIN(TestGr9Engine)
#include "tst_gr9engine.moc"
