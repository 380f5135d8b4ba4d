/*
 * Qt Test suite for Gr9Palette's colour tables and colour arithmetic. The match-palette tests
 * build a palette at a chosen saturation through paletteAt. They index entries by a colour byte
 * whose high nibble is the hue and whose low nibble is the luminance, and compare them with
 * colours rebuilt through QColor::setHsvF from expectedHueFractions. The output-palette and ramp
 * tests compare fixed RGB tables instead. The static helpers colourDistance, averageOfFour and
 * lumaOf are checked on worked values, and lumaOf over all 2^24 colours. Last, matchColourByte is
 * checked for mapping colours back to bytes, including which hue nibbles it can and cannot
 * produce.
 */
#include "gr9palette.h"

#include <QColor>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// The hue fraction each hue nibble hands to QColor, 45 degrees for both hue 1
// and hue 15 and exactly 0 (not 1) for hue 3.
constexpr double expectedHueFractions[16] = {
    -1.0, 0.125, 0.0625, 0.0, 0.9375, 0.875, 0.8125, 0.6875,
    0.625, 0.5625, 0.5, 0.375, 0.3125, 0.25, 0.1875, 0.125,
};

// Packs the channels as 0xRRGGBB with zero alpha, the form the match palette's expected entries
// take. For example, 255, 102, 102 gives 0xFF6666.
QRgb rgbOf(const QColor &colour)
{
    return QRgb(colour.red()) << 16 | QRgb(colour.green()) << 8 | QRgb(colour.blue());
}

// Each call returns a new palette with its saturation already set, so no two rows or loops share
// table state.
std::unique_ptr<Gr9Palette> paletteAt(double saturation)
{
    auto palette = std::make_unique<Gr9Palette>();
    palette->setSaturation(saturation);
    return palette;
}

} // namespace

class TestGr9Palette : public QObject
{
    Q_OBJECT

private slots:
    void startsAtSaturationPointSix();
    void matchPaletteEntry_data();
    void matchPaletteEntry();
    void colouredEntriesUseTheHueTable_data();
    void colouredEntriesUseTheHueTable();
    void hueFifteenRepeatsHueOne_data();
    void hueFifteenRepeatsHueOne();
    void zeroSaturationMakesOneGreyPerLuminance();
    void noColouredEntryIsBlack();
    void settingTheSameSaturationRebuildsTheSameEntries();
    void outputPaletteRows_data();
    void outputPaletteRows();
    void outputPaletteEntry_data();
    void outputPaletteEntry();
    void rampColours_data();
    void rampColours();

    void colourDistance_data();
    void colourDistance();
    void averageOfFour_data();
    void averageOfFour();
    void lumaOfGreysIsOneBelowTheirLevel();
    void lumaOfPrimaries_data();
    void lumaOfPrimaries();
    void lumaIsExactForEveryColour();
    void matchColourByte_data();
    void matchColourByte();
    void matchingNeverYieldsHueFifteen();
    void zeroSaturationYieldsOnlyHuesZeroAndOne();
    void paletteColourMatchesItsOwnHue();
};

void TestGr9Palette::startsAtSaturationPointSix()
{
    Gr9Palette palette;
    QCOMPARE(palette.saturation, 0.6);
    // The constructor's table holds the same 0x3F entry as matchPaletteEntry's "3F at 0.6" row, so
    // the default table agrees with setSaturation(0.6).
    QCOMPARE(palette.matchPaletteColour(0x3F), QRgb(0xFF6666));
}

void TestGr9Palette::matchPaletteEntry_data()
{
    QTest::addColumn<double>("saturation");
    QTest::addColumn<int>("colourByte");
    QTest::addColumn<uint>("expected");

    // Bytes with hue nibble 0 are greys that saturation leaves alone. Each channel is luminance
    // times 0x11, so luminance 8 gives 0x88 and luminance 15 gives 0xFF.
    for (double saturation : {0.0, 0.6, 1.0}) {
        const QByteArray at = QByteArray::number(saturation);
        QTest::newRow("black at " + at) << saturation << 0x00 << 0x000000u;
        QTest::newRow("grey 8 at " + at) << saturation << 0x08 << 0x888888u;
        QTest::newRow("white at " + at) << saturation << 0x0F << 0xFFFFFFu;
    }
    QTest::newRow("3F at 0.6") << 0.6 << 0x3F << 0xFF6666u;
    QTest::newRow("3F at 1.0") << 1.0 << 0x3F << 0xFF0000u;
    // With no saturation the hue drops out, so hue 1 and hue 9 at luminance 0 give the same
    // colour. The value there is 31/256, about 0.12, which gives 0x1F per channel.
    QTest::newRow("hue 1 lum 0 at 0.0") << 0.0 << 0x10 << 0x1F1F1Fu;
    QTest::newRow("hue 9 lum 0 at 0.0") << 0.0 << 0x90 << 0x1F1F1Fu;
}

void TestGr9Palette::matchPaletteEntry()
{
    QFETCH(double, saturation);
    QFETCH(int, colourByte);
    QFETCH(uint, expected);
    QCOMPARE(paletteAt(saturation)->matchPaletteColour(uchar(colourByte)), QRgb(expected));
}

void TestGr9Palette::colouredEntriesUseTheHueTable_data()
{
    QTest::addColumn<double>("saturation");
    QTest::newRow("0.0") << 0.0;
    QTest::newRow("0.35") << 0.35;
    QTest::newRow("0.6") << 0.6;
    QTest::newRow("1.0") << 1.0;
}

void TestGr9Palette::colouredEntriesUseTheHueTable()
{
    QFETCH(double, saturation);
    const auto palette = paletteAt(saturation);
    // Hue 0 is skipped because its table fraction is -1.0, which QColor takes as achromatic. Its
    // greys are covered by matchPaletteEntry instead.
    for (int hue = 1; hue < 16; ++hue) {
        for (int luminance = 0; luminance < 16; ++luminance) {
            QColor expected;
            // The value runs from 31/256 at luminance 0 to (225 + 31)/256 = 1.0 at luminance 15.
            // The darkest coloured entry is therefore never black, and the brightest is at full
            // value.
            expected.setHsvF(expectedHueFractions[hue], saturation, (15 * luminance + 31) / 256.0, 1.0);
            const uchar colourByte = uchar(hue << 4 | luminance);
            QCOMPARE(palette->matchPaletteColour(colourByte), rgbOf(expected));
        }
    }
}

void TestGr9Palette::hueFifteenRepeatsHueOne_data()
{
    // Reuses the same four saturations.
    colouredEntriesUseTheHueTable_data();
}

void TestGr9Palette::hueFifteenRepeatsHueOne()
{
    QFETCH(double, saturation);
    const auto palette = paletteAt(saturation);
    // Hue 15 and hue 1 both have the fraction 0.125, so every luminance must give the same entry
    // for both.
    for (int luminance = 0; luminance < 16; ++luminance)
        QCOMPARE(palette->matchPaletteColour(uchar(0xF0 | luminance)),
                 palette->matchPaletteColour(uchar(0x10 | luminance)));
}

void TestGr9Palette::zeroSaturationMakesOneGreyPerLuminance()
{
    const auto palette = paletteAt(0.0);
    for (int luminance = 0; luminance < 16; ++luminance) {
        const QRgb first = palette->matchPaletteColour(uchar(0x10 | luminance));
        QCOMPARE(qRed(first), qGreen(first));
        QCOMPARE(qGreen(first), qBlue(first));
        // At luminance 15 the coloured grey is white (value 1.0), the same as byte 0x0F, so the
        // inequality only holds below it.
        if (luminance < 15)
            QVERIFY(first != palette->matchPaletteColour(uchar(luminance)));
        // Every hue 2..15 must collapse onto the hue 1 grey for this luminance.
        for (int hue = 2; hue < 16; ++hue)
            QCOMPARE(palette->matchPaletteColour(uchar(hue << 4 | luminance)), first);
    }
}

void TestGr9Palette::noColouredEntryIsBlack()
{
    for (double saturation : {0.0, 0.6, 1.0}) {
        const auto palette = paletteAt(saturation);
        // Bytes from 0x10 up all have a nonzero hue nibble. The 31/256 value floor keeps them
        // above 0, and 0 is black here because the entries carry no alpha.
        for (int colourByte = 0x10; colourByte < 0x100; ++colourByte)
            QVERIFY(palette->matchPaletteColour(uchar(colourByte)) != 0);
    }
}

void TestGr9Palette::settingTheSameSaturationRebuildsTheSameEntries()
{
    Gr9Palette palette;
    // Copies the constructor's table from the public matchPalette array, so it can be compared
    // after a rebuild.
    const std::vector<QRgb> before(std::begin(palette.matchPalette), std::end(palette.matchPalette));
    // Setting the default saturation again must rebuild an identical table, with nothing left from
    // or added to the first build.
    palette.setSaturation(0.6);
    QCOMPARE(std::vector<QRgb>(std::begin(palette.matchPalette), std::end(palette.matchPalette)), before);
}

// Output colours are fixed tables, unlike the match palette. Hue 15 is close to hue 1 but not
// equal to it (0x340000 against 0x350000 at luminance 0).
void TestGr9Palette::outputPaletteRows_data()
{
    QTest::addColumn<int>("hue");
    QTest::addColumn<QVector<uint>>("row");
    QTest::newRow("grey") << 0
        << QVector<uint>{0x000000, 0x0E0D0E, 0x1D1D1D, 0x2E2D2E, 0x3E3E3E, 0x4F4F4F, 0x5F5F5F, 0x6F6F6F,
                         0x7A7A79, 0x8B8A8B, 0x9B9B9B, 0xACACAC, 0xBCBCBC, 0xCDCDCD, 0xDCDCDC, 0xECECEC};
    QTest::newRow("hue 1") << 1
        << QVector<uint>{0x350000, 0x400500, 0x4F1400, 0x5F2500, 0x6E3400, 0x7F4503, 0x8E5513, 0x9F6623,
                         0xA9712D, 0xBA8240, 0xCA9250, 0xDBA361, 0xEAB270, 0xFAC382, 0xFED291, 0xFFE3A1};
    QTest::newRow("hue 7") << 7
        << QVector<uint>{0x00005C, 0x000966, 0x091875, 0x1A2984, 0x293893, 0x3A49A4, 0x4A59B4, 0x5C6AC3,
                         0x6674CD, 0x7785DF, 0x8796EF, 0x98A7FC, 0xA8B6FE, 0xB9C7FF, 0xC8D6FF, 0xD8E7FF};
    QTest::newRow("hue 12") << 12
        << QVector<uint>{0x002400, 0x003100, 0x054000, 0x165000, 0x265F00, 0x367000, 0x478000, 0x589008,
                         0x629B12, 0x73AC24, 0x84BC35, 0x95CD46, 0xA4DC55, 0xB5ED67, 0xC5FB77, 0xD5FF86};
    QTest::newRow("hue 15") << 15
        << QVector<uint>{0x340000, 0x400500, 0x4F1500, 0x5F2500, 0x6E3500, 0x7F4603, 0x8F5613, 0x9F6723,
                         0xAA712E, 0xBA8240, 0xCB9251, 0xDCA362, 0xEBB371, 0xFAC382, 0xFED392, 0xFFE3A1};
}

void TestGr9Palette::outputPaletteRows()
{
    QFETCH(int, hue);
    QFETCH(QVector<uint>, row);
    // Uses the default palette; outputPaletteEntry shows that saturation does not change these
    // values.
    Gr9Palette palette;
    for (int luminance = 0; luminance < 16; ++luminance)
        QCOMPARE(palette.outputPaletteColour(uchar(hue << 4 | luminance)), QRgb(row[luminance]));
}

void TestGr9Palette::outputPaletteEntry_data()
{
    QTest::addColumn<int>("colourByte");
    QTest::addColumn<uint>("expected");
    QTest::newRow("00") << 0x00 << 0x000000u;
    // The brightest grey is 0xECECEC, not white, unlike the match palette's 0x0F entry.
    QTest::newRow("0F") << 0x0F << 0xECECECu;
    QTest::newRow("10") << 0x10 << 0x350000u;
    QTest::newRow("1F") << 0x1F << 0xFFE3A1u;
    QTest::newRow("38") << 0x38 << 0xB26167u;
    QTest::newRow("5C") << 0x5C << 0xE19DF8u;
    QTest::newRow("96") << 0x96 << 0x2E7280u;
    QTest::newRow("A4") << 0xA4 << 0x085E29u;
    QTest::newRow("B9") << 0xB9 << 0x5DB140u;
    QTest::newRow("D0") << 0xD0 << 0x021800u;
    QTest::newRow("EE") << 0xEE << 0xF6E376u;
    QTest::newRow("F0") << 0xF0 << 0x340000u;
    QTest::newRow("FF") << 0xFF << 0xFFE3A1u;
}

void TestGr9Palette::outputPaletteEntry()
{
    QFETCH(int, colourByte);
    QFETCH(uint, expected);
    Gr9Palette palette;
    QCOMPARE(palette.outputPaletteColour(uchar(colourByte)), QRgb(expected));
    // Dropping saturation to 0.0 must leave the output colour as it was.
    palette.setSaturation(0.0);
    QCOMPARE(palette.outputPaletteColour(uchar(colourByte)), QRgb(expected));
}

void TestGr9Palette::rampColours_data()
{
    QTest::addColumn<int>("luminance");
    QTest::addColumn<uint>("grey");
    QTest::addColumn<uint>("green");
    // Green ramp for each luminance. Red and green climb until green saturates at luminance 13,
    // after which blue rises as well.
    const uint greens[16] = {0x000000, 0x051300, 0x0B2700, 0x113A00, 0x164E00, 0x1C6200, 0x227500, 0x278900,
                             0x2D9C00, 0x33B000, 0x38C400, 0x3ED700, 0x44EB00, 0x4AFF00, 0x60FF3A, 0x76FF74};
    for (int luminance = 0; luminance < 16; ++luminance)
        QTest::addRow("luminance %d", luminance) << luminance << luminance * 0x111111u << greens[luminance];
}

void TestGr9Palette::rampColours()
{
    QFETCH(int, luminance);
    QFETCH(uint, grey);
    QFETCH(uint, green);
    // Hue nibbles 0, 3 and 15 give the same result, so both static ramps read only the low nibble.
    for (int hue : {0, 3, 15}) {
        const uchar colourByte = uchar(hue << 4 | luminance);
        QCOMPARE(Gr9Palette::grayColour(colourByte), QRgb(grey));
        QCOMPARE(Gr9Palette::greenColour(colourByte), QRgb(green));
    }
}

void TestGr9Palette::colourDistance_data()
{
    QTest::addColumn<uint>("a");
    QTest::addColumn<uint>("b");
    QTest::addColumn<uint>("distance");
    // The distance is the sum of squared channel differences with alpha ignored. Black to white is
    // 3 * 255^2 = 195075, and red to green is 2 * 255^2 = 130050.
    QTest::newRow("black to white") << 0x000000u << 0xFFFFFFu << 195075u;
    QTest::newRow("alpha only") << 0xFF123456u << 0x00123456u << 0u;
    // The channel differences are 3, 3 and 5, so the distance is 9 + 9 + 25 = 43.
    QTest::newRow("one channel each way") << 0x102030u << 0x0D2335u << (9u + 9u + 25u);
    QTest::newRow("red against green") << 0xFF0000u << 0x00FF00u << 130050u;
}

void TestGr9Palette::colourDistance()
{
    QFETCH(uint, a);
    QFETCH(uint, b);
    QFETCH(uint, distance);
    QCOMPARE(Gr9Palette::colourDistance(a, b), distance);
    // Both argument orders must give the same distance.
    QCOMPARE(Gr9Palette::colourDistance(b, a), distance);
}

void TestGr9Palette::averageOfFour_data()
{
    QTest::addColumn<QVector<uint>>("pixels");
    QTest::addColumn<uint>("average");
    // Each channel is summed and divided by 4 with truncation, and alpha is dropped. Here 255 / 4
    // = 63, which is 0x3F.
    QTest::newRow("one white, three black")
        << QVector<uint>{0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000} << 0x3F3F3Fu;
    // Blue sums to 3, and 3 / 4 truncates to 0.
    QTest::newRow("blue 1, 1, 1, 0 truncates") << QVector<uint>{0x000001, 0x000001, 0x000001, 0x000000} << 0u;
    QTest::newRow("four equal, alpha dropped")
        << QVector<uint>{0xFF8040C0, 0xFF8040C0, 0xFF8040C0, 0xFF8040C0} << 0x8040C0u;
    // Red is (255 + 0 + 0 + 255) / 4 = 127, and so is green. Blue is (16 + 32 + 48 + 65) / 4 = 161
    // / 4 = 40, which is 0x28.
    QTest::newRow("channels apart")
        << QVector<uint>{0x00FF0010, 0x0000FF20, 0x00000030, 0x00FFFF41} << 0x7F7F28u;
}

void TestGr9Palette::averageOfFour()
{
    QFETCH(QVector<uint>, pixels);
    QFETCH(uint, average);
    QCOMPARE(Gr9Palette::averageOfFour(pixels[0], pixels[1], pixels[2], pixels[3]), QRgb(average));
}

void TestGr9Palette::lumaOfGreysIsOneBelowTheirLevel()
{
    QCOMPARE(int(Gr9Palette::lumaOf(0x000000)), 0);
    // The weighted sum is truncated. Its three weights add up to slightly less than 1, so grey
    // level L lands just under L and yields L - 1.
    for (int level = 1; level < 256; ++level)
        QCOMPARE(int(Gr9Palette::lumaOf(qRgb(level, level, level))), level - 1);
}

void TestGr9Palette::lumaOfPrimaries_data()
{
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("luma");
    // 255 * 0.299 = 76.245 truncates to 76, 255 * 0.587 = 149.685 to 149, and 255 * 0.114 = 29.07
    // to 29. Grey 0x30 (48) gives 47.
    QTest::newRow("red") << 0xFF0000u << 76;
    QTest::newRow("green") << 0x00FF00u << 149;
    QTest::newRow("blue") << 0x0000FFu << 29;
    QTest::newRow("white") << 0xFFFFFFu << 254;
    QTest::newRow("grey 30") << 0x303030u << 47;
}

void TestGr9Palette::lumaOfPrimaries()
{
    QFETCH(uint, colour);
    QFETCH(int, luma);
    QCOMPARE(int(Gr9Palette::lumaOf(colour)), luma);
    // Setting the alpha byte must not change the result.
    QCOMPARE(int(Gr9Palette::lumaOf(colour | 0xFF000000u)), luma);
}

// Extended precision with a 64-bit significand keeps every bit of the
// weighted sum, so it is an independent exact reference. Plain doubles are
// not, and differ for exactly 13,189 colours: the count shows the weights are
// the doubles nearest to 0.299, 0.587 and 0.114.
void TestGr9Palette::lumaIsExactForEveryColour()
{
    if (std::numeric_limits<long double>::digits < 64)
        QSKIP("long double here has no 64-bit significand");
    // The long doubles are initialised from double literals, so they hold exactly the double
    // weights and only the summation is wider.
    const long double wr = 0.299, wg = 0.587, wb = 0.114;
    const double dr = 0.299, dg = 0.587, db = 0.114;
    int doubleDiffers = 0;
    int doubleNibbleDiffers = 0;
    for (int rgb = 0; rgb < 1 << 24; ++rgb) {
        const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        const int exact = int((r * wr + g * wg) + b * wb);
        const int luma = Gr9Palette::lumaOf(QRgb(rgb));
        if (luma != exact)
            QFAIL(qPrintable(QStringLiteral("colour %1: %2 instead of %3").arg(rgb, 6, 16).arg(luma).arg(exact)));
        const int inDouble = int((r * dr + g * dg) + b * db);
        doubleDiffers += inDouble != exact;
        // Counts how often the shift by 4, which is the luminance nibble matchColourByte uses,
        // would change under plain doubles.
        doubleNibbleDiffers += (inDouble >> 4) != (exact >> 4);
    }
    QCOMPARE(doubleDiffers, 13189);
    QCOMPARE(doubleNibbleDiffers, 799);
}

void TestGr9Palette::matchColourByte_data()
{
    QTest::addColumn<double>("saturation");
    QTest::addColumn<uint>("colour");
    QTest::addColumn<int>("colourByte");
    for (double saturation : {0.0, 0.6, 1.0}) {
        const QByteArray at = QByteArray::number(saturation);
        QTest::newRow("black at " + at) << saturation << 0x000000u << 0x00;
        QTest::newRow("white at " + at) << saturation << 0xFFFFFFu << 0x0F;
        QTest::newRow("white, alpha set, at " + at) << saturation << 0xFFFFFFFFu << 0x0F;
    }
    // Nearest entry 0x03, but the luma 47 gives luminance 2.
    QTest::newRow("grey 30 at 0.6") << 0.6 << 0x303030u << 0x02;
    // Luma 15 shifted by 4 gives luminance 0, while 0x111111 has luma 16 and gives luminance 1.
    QTest::newRow("grey 10 at 0.6") << 0.6 << 0x101010u << 0x00;
    QTest::newRow("grey 11 at 0.6") << 0.6 << 0x111111u << 0x01;
    // Pure red is entry 0x3F at full saturation; its own luma gives 4.
    QTest::newRow("red at 1.0") << 1.0 << 0xFF0000u << 0x34;
    // Luma 76.245 + 59.874 + 11.628 = 147.747 truncates to 147, and 147 >> 4 = 9. The hue 3 comes
    // from the match.
    QTest::newRow("FF6666 at 0.6") << 0.6 << 0xFF6666u << 0x39;
}

void TestGr9Palette::matchColourByte()
{
    QFETCH(double, saturation);
    QFETCH(uint, colour);
    QFETCH(int, colourByte);
    QCOMPARE(int(paletteAt(saturation)->matchColourByte(colour)), colourByte);
}

void TestGr9Palette::matchingNeverYieldsHueFifteen()
{
    for (double saturation : {0.3, 0.6, 1.0}) {
        const auto palette = paletteAt(saturation);
        // Steps of 4099 sample about four thousand colours spread over the whole 24-bit range.
        for (int rgb = 0; rgb < 1 << 24; rgb += 4099)
            QVERIFY((palette->matchColourByte(QRgb(rgb)) & 0xF0) != 0xF0);
        for (int luminance = 0; luminance < 16; ++luminance)
            QCOMPARE(palette->matchColourByte(palette->matchPaletteColour(uchar(0xF0 | luminance))) & 0xF0, 0x10);
    }
}

void TestGr9Palette::zeroSaturationYieldsOnlyHuesZeroAndOne()
{
    const auto palette = paletteAt(0.0);
    // At zero saturation every coloured entry is a grey, so only hue nibbles 0 and 1 may appear.
    for (int rgb = 0; rgb < 1 << 24; rgb += 4099)
        QVERIFY((palette->matchColourByte(QRgb(rgb)) & 0xF0) <= 0x10);
}

void TestGr9Palette::paletteColourMatchesItsOwnHue()
{
    const auto palette = paletteAt(1.0);
    for (int colourByte = 0x20; colourByte < 0xF0; ++colourByte) {
        const QRgb colour = palette->matchPaletteColour(uchar(colourByte));
        bool heldLower = false;
        // A colour that an earlier byte already holds may map to that byte's hue, so only colours
        // first seen at this byte are checked.
        for (int lower = 0; lower < colourByte; ++lower)
            heldLower = heldLower || palette->matchPaletteColour(uchar(lower)) == colour;
        if (!heldLower)
            QCOMPARE(palette->matchColourByte(colour) & 0xF0, colourByte & 0xF0);
    }
}

QTEST_GUILESS_MAIN(TestGr9Palette)
#include "tst_gr9palette.moc"
