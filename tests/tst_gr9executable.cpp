/*
 * Checks the executable the program writes against xexTemplate, a load file that holds $FF in
 * every picture byte and $F0 in every span colour, as placeholderConversionGivesTheTemplate shows.
 * The template is pinned at fixed offsets, and every byte that holds a placeholder value is
 * accounted for. A written file must equal the template with each picture byte and span colour put
 * at the offset the helpers below compute. Single changes then show that each output lands in one
 * byte only.
 */
#include "engineoutputs.h"
#include "xextemplate.h"

#include <QtTest>

#include <set>

namespace {

constexpr int PictureByteCount = 9600;

QByteArray templateFile()
{
    return QByteArray(reinterpret_cast<const char *>(xexTemplate.data()), int(xexTemplate.size()));
}

// The picture bytes lie in two banks, with 16 zero bytes in between.
int offsetOfPictureByte(int n)
{
    // The load mark, run segment and picture segment header take 12 bytes and 16 zeros follow, so
    // byte 0 is at offset 28. Rows 0 to 203 fill 8160 bytes; after 16 more zeros, row 204 starts
    // at offset 8204, which is address $4000 because picture data starts at $2010.
    return n < 8160 ? 28 + n : 44 + n;
}

// The value byte of the colour line of span k of line pair p; the even
// line's seven spans come before a black write and eight pauses.
int offsetOfSpanColour(int entry)
{
    const int pair = entry / 13;
    const int span = entry % 13;
    // Each colour line is five bytes with its value second, and a line pair's kernel is 92 bytes.
    // Span 7 of pair 0 is at 10519 + 35 = 10554; the 13 extra bytes before span 7 are the black
    // write and the eight pauses.
    return (span <= 6 ? 10506 : 10519) + 92 * pair + 5 * span;
}

// The kernel's line forms: Z black, S a span colour of hue 15, W a wait for
// the horizontal sync, L the three-cycle delay, N a pause; a number repeats.
QByteArray kernelBytes(const QString &pattern)
{
    // Z and S are an immediate load and a store to $D01A, W is a store to $D40A, L a zero-page
    // load and N a NOP. A letter missing from the table adds nothing.
    const QHash<QChar, QByteArray> forms{
        {'Z', QByteArray::fromHex("A9008D1AD0")}, {'S', QByteArray::fromHex("A9F08D1AD0")},
        {'W', QByteArray::fromHex("8D0AD4")},     {'L', QByteArray::fromHex("A500")},
        {'N', QByteArray::fromHex("EA")},
    };
    QByteArray bytes;
    for (const QString &step : pattern.split(' ')) {
        // "N8" gives eight NOPs; a bare letter gives one.
        const int count = step.size() > 1 ? step.mid(1).toInt() : 1;
        bytes += forms.value(step.at(0)).repeated(count);
    }
    return bytes;
}

std::set<int> offsetsHolding(const QByteArray &bytes, quint8 value)
{
    std::set<int> offsets;
    for (int i = 0; i < bytes.size(); ++i) {
        if (quint8(bytes[i]) == value)
            offsets.insert(i);
    }
    return offsets;
}

std::set<int> differingOffsets(const QByteArray &a, const QByteArray &b)
{
    std::set<int> offsets;
    // Only offsets within the shorter of the two files are compared.
    for (int i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            offsets.insert(i);
    }
    return offsets;
}

// The template with each picture byte and span colour put in its place.
QByteArray expectedFile(const Gr9Engine &engine)
{
    QByteArray file = templateFile();
    for (int n = 0; n < PictureByteCount; ++n)
        file[offsetOfPictureByte(n)] = char((engine.outputCells[2 * n] & 0x0F) << 4 | (engine.outputCells[2 * n + 1] & 0x0F));
    for (int entry = 0; entry < Gr9Engine::SpanCount; ++entry)
        file[offsetOfSpanColour(entry)] = char(engine.spanHues[entry] & 0xF0);
    return file;
}

SharedEngine engineWithAlternatingCells(uchar even, uchar odd, uchar hue)
{
    SharedEngine engine = engineWithUniformOutputs(even, hue);
    for (int cell = 1; cell < Gr9Engine::CellCount; cell += 2)
        engine->outputCells[cell] = odd;
    return engine;
}

// Picture bytes $FF, $F0 and $0F in turn, span hues 15 and 0 in turn: filled
// values that look like placeholders.
SharedEngine engineWithPlaceholderLookalikes()
{
    SharedEngine engine = engineWithUniformOutputs(0x00, 0x00);
    // The three pairs give picture bytes $FF, $F0 and $0F in turn. Even entries get hue $F0 while
    // odd ones keep 0, so values equal to the placeholders must still land in their places.
    const uchar cellPairs[3][2] = {{0x3F, 0xCF}, {0x5F, 0x20}, {0x90, 0x1F}};
    for (int n = 0; n < PictureByteCount; ++n) {
        engine->outputCells[2 * n] = cellPairs[n % 3][0];
        engine->outputCells[2 * n + 1] = cellPairs[n % 3][1];
    }
    for (int entry = 0; entry < Gr9Engine::SpanCount; entry += 2)
        engine->spanHues[entry] = 0xF0;
    return engine;
}

} // namespace

class TestGr9Executable : public QObject
{
    Q_OBJECT

private slots:
    void templateBytes_data();
    void templateBytes();
    void templatePlaceholders_data();
    void templatePlaceholders();
    void writtenFile_data();
    void writtenFile();
    void placeholderConversionGivesTheTemplate();
    void singleFill_data();
    void singleFill();
    void writingLeavesTheEngineAlone();
};

void TestGr9Executable::templateBytes_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray main = QByteArray::fromHex(
        "A9008D2F02 A9408D6F02 A9008D3002 A9488D3102"
        "A9008DC002 A9008DC102 A9008DC202 A9008DC302 A9008DC402 A9008DC502 A9008DC602 A9008DC702 A9008DC802"
        "A9FF8D0DD0 A9FF8D0ED0 A9038D08D0 A9038D09D0 A9108D00D0 A9D08D01D0 A9228D2F02");
    // The run segment stores $4AD3, MAIN's address. The picture segment runs from $2000 to $459F,
    // and the program segment runs from $4800 to $7693, starting with the display list.
    QTest::newRow("load mark and run address") << 0 << QByteArray::fromHex("FFFF E002E102 D34A");
    QTest::newRow("picture segment header") << 8 << QByteArray::fromHex("00209F45");
    QTest::newRow("zeros before the picture") << 12 << QByteArray(16, '\0');
    QTest::newRow("zeros between the banks") << 8188 << QByteArray(16, '\0');
    QTest::newRow("program segment header") << 9644 << QByteArray::fromHex("00489376");
    // Display list entries are three bytes, a mode byte and a row address. Entry 203 points at
    // $3FC8 and entry 204 at $4000, and the list ends with a jump back to $4800.
    QTest::newRow("display list entry 0") << 9648 << QByteArray::fromHex("4F1020");
    QTest::newRow("display list entries 203 and 204") << 9648 + 3 * 203 << QByteArray::fromHex("4FC83F 4F0040");
    QTest::newRow("display list entry 239 and jump") << 9648 + 3 * 239 << QByteArray::fromHex("4F7845 410048");
    QTest::newRow("MAIN") << 10371 << main;
    QTest::newRow("LOOP") << 10471 << QByteArray::fromHex("AD0BD4 C902 D0F9");
    // Kernel pair 0 is 113 bytes, including a 27-byte lead-in, and later pairs are 92 bytes, so
    // pair 1 starts at 10478 + 113 = 10591.
    QTest::newRow("kernel, line pair 0") << 10478 << kernelBytes("Z W4 L N8 S7 Z N8 S6 Z N3");
    QTest::newRow("kernel, line pair 1") << 10591 << kernelBytes("N6 S7 Z N8 S6 Z N3");
    QTest::newRow("kernel, line pair 119") << 10591 + 92 * 118 << kernelBytes("N6 S7 Z N8 S6 Z N3");
    QTest::newRow("exit test and STOP") << 21539
        << QByteArray::fromHex("A9008D1AD0 AD10D0F016 AD11D0F011 AD1FD02901F00A AD0FD22904F003 4C374B 60");
}

void TestGr9Executable::templateBytes()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QCOMPARE(int(xexTemplate.size()), 21572);
    QCOMPARE(templateFile().mid(offset, bytes.size()).toHex(' '), bytes.toHex(' '));
}

void TestGr9Executable::templatePlaceholders_data()
{
    QTest::addColumn<int>("placeholder");
    QTest::addColumn<QVector<int>>("lookalikes");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstPlaceholder");
    QTest::newRow("picture bytes") << int(PicturePlaceholder) << QVector<int>{0, 1, 10437, 10442} << PictureByteCount
                                   << 28;
    QTest::newRow("span colours") << int(ColourPlaceholder)
                                  << QVector<int>{9685, 9781, 9877, 9973, 10069, 10165, 10279, 21547, 21552, 21559, 21566}
                                  << Gr9Engine::SpanCount << 10506;
}

// Every byte that holds a placeholder's value is either the placeholder, in
// order from the first, or one of the known lookalikes.
void TestGr9Executable::templatePlaceholders()
{
    QFETCH(int, placeholder);
    QFETCH(QVector<int>, lookalikes);
    QFETCH(int, count);
    QFETCH(int, firstPlaceholder);
    std::set<int> expected(lookalikes.begin(), lookalikes.end());
    for (int n = 0; n < count; ++n)
        expected.insert(placeholder == 0xFF ? offsetOfPictureByte(n) : offsetOfSpanColour(n));
    // The size check shows that no lookalike coincides with a placeholder offset. The lookalikes
    // are the header mark, two store values in MAIN, and bytes in the display list and the exit
    // test.
    QCOMPARE(int(expected.size()), count + lookalikes.size());
    QCOMPARE(offsetsHolding(templateFile(), quint8(placeholder)), expected);
    QCOMPARE(placeholder == 0xFF ? offsetOfPictureByte(0) : offsetOfSpanColour(0), firstPlaceholder);
}

void TestGr9Executable::writtenFile_data()
{
    QTest::addColumn<SharedEngine>("engine");
    QTest::newRow("cells $FF, hues $F0") << engineWithUniformOutputs(0xFF, 0xF0);
    QTest::newRow("cells and hues zero") << engineWithUniformOutputs(0x00, 0x00);
    QTest::newRow("cells $37 and $A5, hues $37") << engineWithAlternatingCells(0x37, 0xA5, 0x37);
    QTest::newRow("fills that look like placeholders") << engineWithPlaceholderLookalikes();
    QTest::newRow("photo") << engineWithConvertedPhoto(60);
}

void TestGr9Executable::writtenFile()
{
    QFETCH(SharedEngine, engine);
    const QByteArray written = executableOf(*engine);
    QCOMPARE(written.size(), 21572);
    QVERIFY(written == expectedFile(*engine));
}

void TestGr9Executable::placeholderConversionGivesTheTemplate()
{
    // $FF cells and $F0 hues reproduce the placeholders, so the written file is the template
    // itself.
    QVERIFY(executableOf(*engineWithUniformOutputs(0xFF, 0xF0)) == templateFile());
}

// One output changed from an all-zero conversion changes exactly one byte:
// cells $37 and $A5 give the picture byte $75, the left cell's luminance
// high; the span hue $B7 is written as $B0.
void TestGr9Executable::singleFill_data()
{
    QTest::addColumn<int>("cellPair");
    QTest::addColumn<int>("spanEntry");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::newRow("picture: first of row 0") << 0 << -1 << 28 << 0x75;
    QTest::newRow("picture: last of row 203") << 8159 << -1 << 8187 << 0x75;
    QTest::newRow("picture: first of row 204") << 8160 << -1 << 8204 << 0x75;
    QTest::newRow("picture: last of row 239") << 9599 << -1 << 9643 << 0x75;
    QTest::newRow("colour: pair 0, span 0") << -1 << 0 << 10506 << 0xB0;
    QTest::newRow("colour: pair 0, span 6") << -1 << 6 << 10536 << 0xB0;
    QTest::newRow("colour: pair 0, span 7") << -1 << 7 << 10554 << 0xB0;
    QTest::newRow("colour: pair 0, span 12") << -1 << 12 << 10579 << 0xB0;
    QTest::newRow("colour: pair 1, span 0") << -1 << 13 << 10598 << 0xB0;
    QTest::newRow("colour: pair 119, span 12") << -1 << 1559 << 21527 << 0xB0;
}

void TestGr9Executable::singleFill()
{
    QFETCH(int, cellPair);
    QFETCH(int, spanEntry);
    QFETCH(int, offset);
    QFETCH(int, value);
    const SharedEngine engine = engineWithUniformOutputs(0x00, 0x00);
    // The file is first written from the all-zero engine; then one cell pair or one span hue
    // changes, and differingOffsets must find only the given offset.
    const QByteArray allZero = executableOf(*engine);
    if (cellPair >= 0) {
        engine->outputCells[2 * cellPair] = 0x37;
        engine->outputCells[2 * cellPair + 1] = 0xA5;
    }
    if (spanEntry >= 0)
        engine->spanHues[spanEntry] = 0xB7;
    const QByteArray written = executableOf(*engine);
    QCOMPARE(int(quint8(written[offset])), value);
    QCOMPARE(differingOffsets(written, allZero), std::set<int>{offset});
}

void TestGr9Executable::writingLeavesTheEngineAlone()
{
    const SharedEngine engine = engineWithConvertedPhoto(100);
    // spanColourIndex is set to an arbitrary value. Writing an executable twice gives the same
    // bytes and leaves the index unchanged.
    engine->spanColourIndex = 321;
    const QByteArray first = executableOf(*engine);
    QCOMPARE(executableOf(*engine), first);
    QCOMPARE(engine->spanColourIndex, 321);
}

QTEST_GUILESS_MAIN(TestGr9Executable)
#include "tst_gr9executable.moc"
