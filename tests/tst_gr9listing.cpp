/*
 * Checks the assembler listing that listingOf writes, line by line against numbers derived from
 * its layout. The layout is the fixed header, equates, macros and main code, then 240 picture rows
 * as dta lines split around a 16-byte gap, then a kernel of colour writes, black writes, waits and
 * pauses. The photo's listing is built once in initTestCase and shared. Other tests write listings
 * from engines with chosen cells or hues and find their text at the computed line, and the last
 * test drives nextSpanColourText, the writer's per-entry cursor.
 */
#include "engineoutputs.h"

#include <QtTest>

namespace {

// Counts line feeds. The listing ends in an empty line, so splitting it gives one more entry than
// this.
constexpr int ListingLineCount = 4177;
constexpr int FirstKernelLine = 315;
constexpr int LastKernelLine = 4162;

QString hexByte(int value)
{
    // Gives two uppercase hex digits after a dollar sign: 11 gives $0B.
    return QStringLiteral("$%1").arg(value, 2, 16, QChar('0')).toUpper();
}

// A run of consecutive fixed lines, from the given line number on.
struct FixedLines
{
    int firstLine;
    QStringList texts;
};

const FixedLines fixedLines[] = {
    {1, {";", "; Rastavel Gr9"}},
    {4,
     {";",
      "",
      "DMACTLS = $022F;",
      "DLPTRS  = $0230;",
      "GTICTLS = $026F;",
      "COLPM0S = $02C0;",
      "COLPM1S = $02C1;",
      "COLPM2S = $02C2;",
      "COLPM3S = $02C3;",
      "COLPF0S = $02C4;",
      "COLPF1S = $02C5;",
      "COLPF2S = $02C6;",
      "COLPF3S = $02C7;",
      "COLBAKS = $02C8;",
      "HPOSP0  = $D000;",
      "HPOSP1  = $D001;",
      "SIZEP0  = $D008;",
      "SIZEP1  = $D009;",
      "GRAFP0  = $D00D;",
      "GRAFP1  = $D00E;",
      "COLBAK  = $D01A;",
      "TRIG0   = $D010;",
      "TRIG1   = $D011;",
      "CONSOL  = $D01F;",
      "SKCTL   = $D20F;",
      "WSYNC   = $D40A",
      "VCOUNT  = $D40B;",
      "",
      ".define poke mva #%%2 %%1",
      ".define pc mva #%%1 COLBAK",
      "",
      "    org $2000",
      "    run MAIN",
      "",
      "    :16 .byte 0",
      "PICTURE"}},
    {244, {"    :16 .byte 0"}},
    {281,
     {".ALIGN $0400",
      "ANT ANTIC_PROGRAM PICTURE,ANT",
      "",
      ".MACRO ANTIC_PROGRAM",
      "    :+204 dta $4F,a(:1+$0000+#*40)",
      "    :+36 dta $4F,a(:1+$1FF0+#*40)",
      "    dta $41,a(:2)",
      ".ENDM",
      "",
      "MAIN",
      "    poke(DMACTLS,0)",
      "    poke(GTICTLS,$40)",
      "    mva <ANT DLPTRS",
      "    mva >ANT DLPTRS+1",
      "    poke(COLPM0S,$00)",
      "    poke(COLPM1S,$00)",
      "    poke(COLPM2S,$00)",
      "    poke(COLPM3S,$00)",
      "    poke(COLPF0S,$00)",
      "    poke(COLPF1S,$00)",
      "    poke(COLPF2S,$00)",
      "    poke(COLPF3S,$00)",
      "    poke(COLBAKS,$00)",
      "    poke(GRAFP0,$FF)",
      "    poke(GRAFP1,$FF)",
      "    poke(SIZEP0,$03)",
      "    poke(SIZEP1,$03)",
      "    poke(HPOSP0,$10)",
      "    poke(HPOSP1,$D0)",
      "    poke(DMACTLS,$22)",
      "LOOP",
      "    lda VCOUNT",
      "    cmp #$02",
      "    bne LOOP"}},
    {4163,
     {"    pc($00)",
      "    lda TRIG0",
      "    beq STOP",
      "    lda TRIG1",
      "    beq STOP",
      "    lda CONSOL",
      "    and #1",
      "    beq STOP",
      "    lda SKCTL",
      "    and #$04",
      "    beq STOP",
      "    jmp LOOP",
      "STOP",
      "    rts",
      ""}},
};

// The listing's lines, numbered from 1: entry 0 is left empty.
QStringList numberedLines(const QByteArray &listing)
{
    QStringList lines = QString::fromLatin1(listing).split('\n');
    // The empty entry at index 0 makes lines[n] line n; a listing with 4177 line feeds gives 4179
    // entries, the last of them empty.
    lines.prepend(QString());
    return lines;
}

int pictureLineNumber(int row)
{
    return row < 204 ? 40 + row : 41 + row;
}

QString expectedPictureLine(const uchar *rowCells)
{
    QStringList items;
    for (int i = 0; i < 40; ++i)
        items << hexByte((rowCells[2 * i] & 0x0F) << 4 | (rowCells[2 * i + 1] & 0x0F));
    return "    dta " + items.join(", ");
}

// Lines 315 to 4162: a black write, four waits for the horizontal sync and a
// delay before the first line pair, then per line pair its seven even-line
// colours, black, its six odd-line colours and black, with pauses between.
QStringList expectedKernel(const uchar *spanHues)
{
    QStringList lines;
    const auto add = [&lines](const QString &text, int count) {
        for (int i = 0; i < count; ++i)
            lines << text;
    };
    const auto addColours = [&lines, spanHues](int firstEntry, int count) {
        for (int entry = firstEntry; entry < firstEntry + count; ++entry)
            lines << "    pc(" + hexByte(spanHues[entry]) + ")";
    };
    add("    pc($00)", 1);
    add("    sta WSYNC", 4);
    add("    lda 0", 1);
    add("    nop", 8);
    for (int pair = 0; pair < 120; ++pair) {
        if (pair > 0)
            add("    nop", 6);
        addColours(13 * pair, 7);
        add("    pc($00)", 1);
        add("    nop", 8);
        addColours(13 * pair + 7, 6);
        add("    pc($00)", 1);
        add("    nop", 3);
    }
    return lines;
}

SharedEngine engineWithDistinctHues()
{
    SharedEngine engine = engineWithConvertedPhoto(60);
    for (int entry = 0; entry < Gr9Engine::SpanCount; ++entry)
        engine->spanHues[entry] = uchar(entry * 37 + 11);
    return engine;
}

} // namespace

class TestGr9Listing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyLineEndsInALineFeed();
    void linesAreTidy();
    void fixedLine_data();
    void fixedLine();
    void creditLine();
    void pictureLines_data();
    void pictureLines();
    void pictureItem_data();
    void pictureItem();
    void kernelLines_data();
    void kernelLines();
    void spanEntryLine_data();
    void spanEntryLine();
    void writingTwiceGivesTheSameText();
    void spanColourTextStopsAtTheLastEntry();

private:
    SharedEngine photoEngine;
    QByteArray photoListing;
    QStringList photoLines;
};

void TestGr9Listing::initTestCase()
{
    photoEngine = engineWithConvertedPhoto(60);
    photoListing = listingOf(*photoEngine);
    photoLines = numberedLines(photoListing);
}

void TestGr9Listing::everyLineEndsInALineFeed()
{
    QCOMPARE(photoListing.count('\n'), ListingLineCount);
    QVERIFY(photoListing.endsWith("    rts\n\n"));
    QVERIFY(!photoListing.contains('\r'));
}

void TestGr9Listing::linesAreTidy()
{
    for (int number = 1; number <= ListingLineCount; ++number) {
        const QString &line = photoLines[number];
        const QString where = QStringLiteral("line %1: \"%2\"").arg(number).arg(line);
        QVERIFY2(!line.endsWith(' '), qPrintable(where));
        QVERIFY2(!line.contains('\t'), qPrintable(where));
        const bool isEquate = number >= 6 && number <= 30;
        QVERIFY2(isEquate || !line.trimmed().contains("  "), qPrintable(where));
        // An indented line starts with exactly four spaces.
        QVERIFY2(!line.startsWith(' ') || (line.startsWith("    ") && line.at(4) != ' '), qPrintable(where));
        for (QChar c : line)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, qPrintable(where));
    }
}

void TestGr9Listing::fixedLine_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    for (const FixedLines &block : fixedLines) {
        for (int i = 0; i < block.texts.size(); ++i)
            QTest::addRow("line %d", block.firstLine + i) << block.firstLine + i << block.texts[i];
    }
}

void TestGr9Listing::fixedLine()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(photoLines[number], text);
}

void TestGr9Listing::creditLine()
{
    const QString credit = photoLines[3];
    // The credit's text is not fixed; only its form is checked.
    QVERIFY2(credit.startsWith("; ") && credit.size() > 2, qPrintable(credit));
}

void TestGr9Listing::pictureLines_data()
{
    QTest::addColumn<SharedEngine>("engine");
    QTest::newRow("photo") << photoEngine;
    QTest::newRow("cells $FF") << engineWithUniformOutputs(0xFF, 0xF0);
    QTest::newRow("cells zero") << engineWithUniformOutputs(0x00, 0x00);
}

void TestGr9Listing::pictureLines()
{
    QFETCH(SharedEngine, engine);
    const QStringList lines = numberedLines(listingOf(*engine));
    for (int row = 0; row < 240; ++row) {
        const QString &line = lines[pictureLineNumber(row)];
        QCOMPARE(line.size(), 206);
        QCOMPARE(line, expectedPictureLine(engine->outputCells + 80 * row));
    }
}

void TestGr9Listing::pictureItem_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<int>("leftCell");
    QTest::addColumn<int>("rightCell");
    QTest::addColumn<QString>("text");
    QTest::newRow("first item of row 0") << 0 << 0 << 40 << 0x3A << 0x7C << "$AC";
    QTest::newRow("last item of row 203") << 203 << 39 << 243 << 0x0F << 0xF0 << "$F0";
    QTest::newRow("first item of row 204") << 204 << 0 << 245 << 0xE5 << 0x1B << "$5B";
    QTest::newRow("last item of row 239") << 239 << 39 << 280 << 0xC9 << 0xD6 << "$96";
}

void TestGr9Listing::pictureItem()
{
    QFETCH(int, row);
    QFETCH(int, item);
    QFETCH(int, lineNumber);
    QFETCH(int, leftCell);
    QFETCH(int, rightCell);
    QFETCH(QString, text);
    const SharedEngine engine = engineWithUniformOutputs(0x00, 0x00);
    engine->outputCells[80 * row + 2 * item] = uchar(leftCell);
    engine->outputCells[80 * row + 2 * item + 1] = uchar(rightCell);
    // Characters from 8 on follow the "    dta " prefix. Every other cell is zero, so 39 of the
    // items must read $00.
    const QStringList items = numberedLines(listingOf(*engine))[lineNumber].mid(8).split(", ");
    QCOMPARE(items.size(), 40);
    QCOMPARE(items[item], text);
    QCOMPARE(items.count("$00"), 39);
}

void TestGr9Listing::kernelLines_data()
{
    QTest::addColumn<SharedEngine>("engine");
    QTest::newRow("photo") << photoEngine;
    QTest::newRow("every entry its own byte") << engineWithDistinctHues();
    QTest::newRow("hues $F0") << engineWithUniformOutputs(0xFF, 0xF0);
    QTest::newRow("hues zero, like black writes") << engineWithUniformOutputs(0x00, 0x00);
}

void TestGr9Listing::kernelLines()
{
    QFETCH(SharedEngine, engine);
    const QStringList lines = numberedLines(listingOf(*engine));
    QCOMPARE(lines.size(), ListingLineCount + 2);
    const QStringList expected = expectedKernel(engine->spanHues);
    QCOMPARE(expected.size(), LastKernelLine - FirstKernelLine + 1);
    QCOMPARE(expected.count("    nop"), 2042);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(lines[FirstKernelLine + i], expected[i]);
    // After a full listing, the cursor rests on the last entry, 1559.
    QCOMPARE(engine->spanColourIndex, 1559);
}

void TestGr9Listing::spanEntryLine_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("lineNumber");
    QTest::newRow("first of all") << 0 << 329;
    QTest::newRow("first of line 1") << 7 << 345;
    QTest::newRow("first of line pair 1") << 13 << 361;
    QTest::newRow("last of line pair 1") << 25 << 382;
    QTest::newRow("last of all") << 1559 << 4158;
}

void TestGr9Listing::spanEntryLine()
{
    QFETCH(int, entry);
    QFETCH(int, lineNumber);
    const SharedEngine engine = engineWithUniformOutputs(0x00, 0x00);
    engine->spanHues[entry] = 0xA0;
    const QStringList lines = numberedLines(listingOf(*engine));
    QCOMPARE(lines[lineNumber], QStringLiteral("    pc($A0)"));
    // Only that entry is $A0, so exactly one pc line may carry it.
    QCOMPARE(lines.count("    pc($A0)"), 1);
}

void TestGr9Listing::writingTwiceGivesTheSameText()
{
    const SharedEngine engine = engineWithDistinctHues();
    const QByteArray first = listingOf(*engine);
    // A second listing from the same engine, whose cursor the first listing left at 1559, must
    // match the first.
    QCOMPARE(listingOf(*engine), first);
}

void TestGr9Listing::spanColourTextStopsAtTheLastEntry()
{
    const SharedEngine engine = engineWithDistinctHues();
    // Starting from 1557, three calls give the texts of the last three entries. Further calls
    // repeat the last one, and every call returns the same buffer, spanColourText.
    engine->spanColourIndex = 1557;
    const QStringList texts{"$14", "$39", "$5E", "$5E", "$5E"};
    for (const QString &text : texts) {
        const char *handedOut = engine->nextSpanColourText();
        QCOMPARE(QString::fromLatin1(handedOut), text);
        QCOMPARE(static_cast<const void *>(handedOut), static_cast<const void *>(engine->spanColourText));
    }
    QCOMPARE(engine->spanColourIndex, 1559);
}

QTEST_GUILESS_MAIN(TestGr9Listing)
#include "tst_gr9listing.moc"
