/*
 * Keeps two palettes of colour bytes, hue in the high nibble and luminance in the low: a match
 * palette computed from hue angles at the current saturation, and a fixed output palette copied
 * from a table. A picture colour is matched by taking only the hue nibble of its nearest
 * match-palette entry and deriving the luminance nibble from the colour's own luma. Changing the
 * saturation rebuilds the match palette and passes it to the matcher, so later matches use the new
 * level. The grey and green ramps depend on the luminance nibble alone.
 */
#include "gr9palette.h"

#include <QColor>

#include <algorithm>

namespace {

// Hue angles in degrees, indexed by the hue nibble. Hue 0 is grey and never
// looks its angle up; hue 15 repeats hue 1.
constexpr double hueAngles[16] = {
    0.0, 135.0, 112.5, 90.0, 67.5, 45.0, 22.5, 337.5,
    315.0, 292.5, 270.0, 225.0, 202.5, 180.0, 157.5, 135.0,
};

// The colours the Atari shows for each colour byte (row = hue, column =
// luminance), alpha byte 0.
constexpr QRgb outputPaletteTable[Gr9Palette::PaletteSize] = {
    0x000000, 0x0E0D0E, 0x1D1D1D, 0x2E2D2E, 0x3E3E3E, 0x4F4F4F, 0x5F5F5F, 0x6F6F6F, 0x7A7A79, 0x8B8A8B, 0x9B9B9B, 0xACACAC, 0xBCBCBC, 0xCDCDCD, 0xDCDCDC, 0xECECEC,
    0x350000, 0x400500, 0x4F1400, 0x5F2500, 0x6E3400, 0x7F4503, 0x8E5513, 0x9F6623, 0xA9712D, 0xBA8240, 0xCA9250, 0xDBA361, 0xEAB270, 0xFAC382, 0xFED291, 0xFFE3A1,
    0x3F0000, 0x4B0000, 0x590900, 0x691903, 0x782912, 0x883A23, 0x984A34, 0xA95B45, 0xB3654F, 0xC47661, 0xD48772, 0xE59883, 0xF4A792, 0xFDB8A3, 0xFFC7B3, 0xFFD7C2,
    0x3D0000, 0x490000, 0x57050B, 0x68151B, 0x77252A, 0x88363C, 0x98464C, 0xA8575D, 0xB26167, 0xC37279, 0xD38389, 0xE4949A, 0xF3A3A9, 0xFDB4BA, 0xFFC4CA, 0xFFD4D9,
    0x380027, 0x420032, 0x510140, 0x610E50, 0x701E5F, 0x812F70, 0x903F81, 0xA05190, 0xAB5B9A, 0xBC6CAC, 0xCC7CBC, 0xDC8DCD, 0xEC9DDC, 0xFAAEED, 0xFEBDFA, 0xFFCDFE,
    0x2C0046, 0x370050, 0x46015F, 0x550E6E, 0x651E7D, 0x752F8E, 0x853F9F, 0x9550AE, 0xA05BB8, 0xB16CCA, 0xC17CDA, 0xD28DEB, 0xE19DF8, 0xF2AEFE, 0xFCBDFF, 0xFECDFF,
    0x19005E, 0x240067, 0x340376, 0x441385, 0x532294, 0x6433A5, 0x7443B5, 0x8555C4, 0x8F5FCE, 0xA070E0, 0xB081F0, 0xC192FC, 0xD0A1FE, 0xE1B2FF, 0xF0C2FF, 0xFCD2FF,
    0x00005C, 0x000966, 0x091875, 0x1A2984, 0x293893, 0x3A49A4, 0x4A59B4, 0x5C6AC3, 0x6674CD, 0x7785DF, 0x8796EF, 0x98A7FC, 0xA8B6FE, 0xB9C7FF, 0xC8D6FF, 0xD8E7FF,
    0x000B45, 0x00164F, 0x00255D, 0x09366D, 0x18457C, 0x29568D, 0x39669D, 0x4B77AC, 0x5681B6, 0x6792C8, 0x77A2D9, 0x88B3E9, 0x98C3F7, 0xA9D3FE, 0xB8E3FF, 0xC8F3FF,
    0x001625, 0x002230, 0x00313F, 0x01424F, 0x0C515E, 0x1E626F, 0x2E7280, 0x40828F, 0x4A8D99, 0x5C9DAB, 0x6CAEBC, 0x7EBECC, 0x8DCEDB, 0x9EDEED, 0xADEEFA, 0xBDFCFE,
    0x002400, 0x002F00, 0x003E0A, 0x004F1A, 0x085E29, 0x186F3B, 0x287F4B, 0x3A8F5C, 0x449A65, 0x55AB78, 0x65BB88, 0x77CC99, 0x86DBA8, 0x97ECBA, 0xA6FAC9, 0xB7FED9,
    0x002A00, 0x003700, 0x004600, 0x015600, 0x0F6500, 0x207603, 0x318513, 0x429624, 0x4CA12D, 0x5DB140, 0x6DC151, 0x7FD262, 0x8EE271, 0x9FF282, 0xAFFD92, 0xBFFFA1,
    0x002400, 0x003100, 0x054000, 0x165000, 0x265F00, 0x367000, 0x478000, 0x589008, 0x629B12, 0x73AC24, 0x84BC35, 0x95CD46, 0xA4DC55, 0xB5ED67, 0xC5FB77, 0xD5FF86,
    0x021800, 0x0F2500, 0x1F3400, 0x2F4500, 0x3F5400, 0x4F6500, 0x607500, 0x708601, 0x7B900A, 0x8CA11C, 0x9CB12C, 0xADC23E, 0xBDD14D, 0xCDE25E, 0xDDF16E, 0xEDFD7E,
    0x1E0900, 0x2A1600, 0x392500, 0x493600, 0x584500, 0x695600, 0x796600, 0x8A7708, 0x948112, 0xA59224, 0xB5A335, 0xC6B346, 0xD6C355, 0xE6D466, 0xF6E376, 0xFEF386,
    0x340000, 0x400500, 0x4F1500, 0x5F2500, 0x6E3500, 0x7F4603, 0x8F5613, 0x9F6723, 0xAA712E, 0xBA8240, 0xCB9251, 0xDCA362, 0xEBB371, 0xFAC382, 0xFED392, 0xFFE3A1,
};

// The luma weights 0.299, 0.587 and 0.114 as the doubles nearest to them,
// scaled by 2^56 so that the luma is exact in 64-bit integer arithmetic.
// Plain double arithmetic loses low bits and gets the luminance nibble of
// 799 colours wrong.
constexpr quint64 redWeight = 21545220617340452ULL;
constexpr quint64 greenWeight = 42297807700263696ULL;
constexpr quint64 blueWeight = 8214565720323785ULL;
constexpr int weightShift = 56;

constexpr QRgb greyOfLuminance(int luminance)
{
    // Repeats the nibble in every channel: luminance 5 gives 0x555555 and 15 gives 0xFFFFFF.
    return QRgb(luminance) * 0x111111u;
}

// For example, 0x5A has hue 5 and luminance 10.
constexpr int hueOf(uchar colourByte) { return colourByte >> 4; }
constexpr int luminanceOf(uchar colourByte) { return colourByte & 0x0F; }

} // namespace

// Saturation is set before buildMatchPalette, because paletteEntry reads it.
Gr9Palette::Gr9Palette()
    : saturation(0.6)
{
    // Also gives the matcher its palette, so matching works as soon as the object exists.
    buildMatchPalette();
    std::copy(std::begin(outputPaletteTable), std::end(outputPaletteTable), outputPalette);
}

void Gr9Palette::setSaturation(double level)
{
    saturation = level;
    buildMatchPalette();
}

void Gr9Palette::buildMatchPalette()
{
    for (int c = 0; c < PaletteSize; ++c)
        matchPalette[c] = paletteEntry(uchar(c));
    // Runs after every rebuild, so the search always sees the current entries.
    matcher.setPalette(matchPalette);
}

QRgb Gr9Palette::paletteEntry(uchar colourByte) const
{
    const int hue = hueOf(colourByte);
    const int luminance = luminanceOf(colourByte);
    // Hue 0 is pure grey and ignores the saturation.
    if (hue == 0)
        return greyOfLuminance(luminance);

    // Rotates by 90 degrees and wraps: hue 1 (135) becomes 45, and hue 5 (45) becomes -45, then
    // 315.
    double angle = hueAngles[hue] - 90.0;
    if (angle < 0.0)
        angle += 360.0;
    // Value runs from 31/256, about 0.12, at luminance 0 up to exactly 1.0 at luminance 15.
    const double value = (15.0 * luminance + 31.0) / 256.0;

    QColor colour;
    colour.setHsvF(angle / 360.0, saturation, value, 1.0);
    // Alpha is left at 0, like the output table.
    return QRgb(colour.red()) << 16 | QRgb(colour.green()) << 8 | QRgb(colour.blue());
}

QRgb Gr9Palette::grayColour(uchar colourByte)
{
    return greyOfLuminance(luminanceOf(colourByte));
}

QRgb Gr9Palette::greenColour(uchar colourByte)
{
    const quint32 luminance = quint32(luminanceOf(colourByte));
    if (luminance == 14)
        return 0x60FF3A;
    if (luminance == 15)
        return 0x76FF74;
    // A linear ramp up to luminance 13, which gives red 74 and green 255; luminance 6 gives 34 and
    // 117, so 0x227500.
    return (74 * luminance / 13) << 16 | (255 * luminance / 13) << 8;
}

quint32 Gr9Palette::colourDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    // At most 3 × 255², which is 195075, so the sum fits in an int.
    return quint32(dr * dr + dg * dg + db * db);
}

QRgb Gr9Palette::averageOfFour(QRgb p0, QRgb p1, QRgb p2, QRgb p3)
{
    // Each channel sum is at most 1020, and the shift floors it: channel values 1, 2, 2, 2 average
    // to 1.
    const QRgb red = QRgb(qRed(p0) + qRed(p1) + qRed(p2) + qRed(p3)) >> 2;
    const QRgb green = QRgb(qGreen(p0) + qGreen(p1) + qGreen(p2) + qGreen(p3)) >> 2;
    const QRgb blue = QRgb(qBlue(p0) + qBlue(p1) + qBlue(p2) + qBlue(p3)) >> 2;
    return red << 16 | green << 8 | blue;
}

uchar Gr9Palette::lumaOf(QRgb colour)
{
    // The weights sum to just under 2^56, so 255 in every channel stays below 2^64, and white
    // gives luma 254, whose top nibble is 15.
    const quint64 sum = quint64(qRed(colour)) * redWeight + quint64(qGreen(colour)) * greenWeight
        + quint64(qBlue(colour)) * blueWeight;
    return uchar(sum >> weightShift);
}

uchar Gr9Palette::matchColourByte(QRgb colour) const
{
    // The nearest entry decides only the hue nibble; the luminance nibble is the luma's top four
    // bits, so luma 200 gives 12.
    return uchar((matcher.nearestIndex(colour) & 0xF0) | (lumaOf(colour) >> 4));
}

// The plain scan of every entry, kept as the plain statement of what the
// fast search must give.
uchar Gr9Palette::matchColourByteReference(QRgb colour) const
{
    // Starting at the largest value lets the first entry always win.
    quint32 bestDistance = 0xFFFFFFFFu;
    int bestIndex = 0;
    for (int i = 0; i < PaletteSize; ++i) {
        const quint32 distance = colourDistance(colour, matchPalette[i]);
        // Strictly nearer only, so equal distances keep the lowest index.
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = i;
        }
    }
    // Combined exactly as in matchColourByte, so the two agree whenever their nearest entries
    // share a hue.
    return uchar((bestIndex & 0xF0) | (lumaOf(colour) >> 4));
}
