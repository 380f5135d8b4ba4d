#include "gr9engine.h"

#include <algorithm>

namespace {

// Cell widths of the 13 spans of a line pair: seven tile the even line,
// six the odd line. The display program loads one hue per span into the
// background colour register, so these follow its cycle timing.
constexpr quint32 spanWidths[Gr9Engine::SpansPerLinePair] = {8, 23, 14, 12, 12, 9, 2, 16, 22, 12, 12, 12, 6};

constexpr quint32 sumOf(const quint32 *values, int count)
{
    quint32 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

static_assert(sumOf(spanWidths, 7) == Gr9Engine::CellsPerLine, "the even line's spans must tile it");
static_assert(sumOf(spanWidths + 7, 6) == Gr9Engine::CellsPerLine, "the odd line's spans must tile it");

constexpr int HueCount = 16;

} // namespace

Gr9Engine::Gr9Engine()
    : width(PictureWidth)
    , height(PictureHeight)
{
    makeTestPattern();
}

void Gr9Engine::makeTestPattern()
{
    for (quint32 y = 0; y < height; ++y) {
        for (quint32 x = 0; x < width; ++x) {
            const quint32 hueBand = (16 * y) / height;
            const quint32 luminanceBand = (16 * x) / width;
            const uchar gridByte = uchar(hueBand << 4 | luminanceBand);
            const quint32 index = y * width + x;
            const QRgb colour = matchPaletteColour(gridByte);
            sourcePixels[index] = colour;
            averagePreview[index] = colour;
            matchPreview[index] = colour;
            outputPreview[index] = colour;
            grayPreview[index] = grayColour(gridByte);
            greenPreview[index] = greenColour(gridByte);
            chromaPreview[index] = matchPaletteColour(uchar(hueBand << 4 | 10));
        }
    }
}

void Gr9Engine::setSaturationPercent(double percent)
{
    setSaturation(percent / 100.0);
}

void Gr9Engine::loadPicture(const QRgb *pixels)
{
    std::copy(pixels, pixels + PixelCount, sourcePixels);
    convert();
}

void Gr9Engine::convert()
{
    matchCells(&Gr9Palette::matchColourByte);
    chooseSpanHues(matchedCells, outputCells);
    fillPreviews();
}

// The conversion with the plain scan of every palette entry: what convert
// must give, and the yardstick of its speed.
void Gr9Engine::convertReference()
{
    matchCells(&Gr9Palette::matchColourByteReference);
    chooseSpanHues(matchedCells, outputCells);
    fillPreviews();
}

void Gr9Engine::matchCells(Matcher match)
{
    for (int cell = 0; cell < CellCount; ++cell) {
        const QRgb *p = sourcePixels + cell * PixelsPerCell;
        cellColours[cell] = averageOfFour(p[0], p[1], p[2], p[3]);
        matchedCells[cell] = (this->*match)(cellColours[cell]);
    }
}

// The four pixels of a cell share every preview colour, and the grey and
// green ramps depend on the luminance nibble alone, so each colour is looked
// up once per cell.
void Gr9Engine::fillPreviews()
{
    QRgb grays[16], greens[16];
    for (int luminance = 0; luminance < 16; ++luminance) {
        grays[luminance] = grayColour(uchar(luminance));
        greens[luminance] = greenColour(uchar(luminance));
    }
    for (int cell = 0; cell < CellCount; ++cell) {
        const uchar matched = matchedCells[cell];
        const uchar output = outputCells[cell];
        const int first = cell * PixelsPerCell;
        std::fill_n(averagePreview + first, PixelsPerCell, cellColours[cell]);
        std::fill_n(matchPreview + first, PixelsPerCell, matchPaletteColour(matched));
        std::fill_n(grayPreview + first, PixelsPerCell, grays[matched & 0x0F]);
        std::fill_n(greenPreview + first, PixelsPerCell, greens[matched & 0x0F]);
        std::fill_n(outputPreview + first, PixelsPerCell, outputPaletteColour(output));
        std::fill_n(chromaPreview + first, PixelsPerCell, outputPaletteColour(uchar((output & 0xF0) | 8)));
    }
}

int Gr9Engine::dominantHue(const uchar *run, quint32 count)
{
    uchar counts[HueCount] = {};
    for (quint32 i = 0; i < count; ++i)
        ++counts[run[i] >> 4];

    int bestHue = 0;
    uchar bestCount = 0;
    for (int hue = 0; hue < HueCount; ++hue) {
        // Strictly more only, so a tie keeps the lowest hue.
        if (counts[hue] > bestCount) {
            bestCount = counts[hue];
            bestHue = hue;
        }
    }
    return bestHue << 4;
}

void Gr9Engine::chooseSpanHues(const uchar *matched, uchar *output)
{
    quint32 offset = 0;
    for (int pair = 0; pair < LinePairCount; ++pair) {
        for (int span = 0; span < SpansPerLinePair; ++span) {
            const quint32 spanWidth = spanWidths[span];
            const int hue = dominantHue(matched + offset, spanWidth);
            for (quint32 i = 0; i < spanWidth; ++i)
                output[offset + i] = uchar(hue | (matched[offset + i] & 0x0F));
            offset += spanWidth;
            spanHues[pair * SpansPerLinePair + span] = uchar(hue);
        }
    }
}
