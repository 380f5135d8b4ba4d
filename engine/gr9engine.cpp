#include "gr9engine.h"

#include "displayprogram.h"
#include "xextemplate.h"

#include <QDataStream>
#include <QTextStream>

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
    convertWith(&Gr9Palette::matchColourByte);
}

// The conversion with the plain scan of every palette entry: what convert
// must give, and the yardstick of its speed.
void Gr9Engine::convertReference()
{
    convertWith(&Gr9Palette::matchColourByteReference);
}

void Gr9Engine::convertWith(Matcher match)
{
    matchCells(match);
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

namespace {

using DisplayProgram::RowBytes;

// The listing up to the picture: credit, the registers' equates, the two
// one-line macros, origin and run address.
constexpr const char *listingHead[] = {
    ";",
    "; Rastavel Gr9",
    "; A photograph in GTIA mode 9, its hue changed 13 times every two lines",
    ";",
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
};

// Zero bytes before each picture bank keep every picture line off the 4 KB
// boundary at $4000.
constexpr const char *guardBytesLine = "    :16 .byte 0";
constexpr const char *pictureLabel = "PICTURE";

// The display list at the next 1 KB boundary after the picture: a mode F
// line with its own address per picture row, then the jump back to it.
constexpr const char *displayListLines[] = {
    ".ALIGN $0400",
    "ANT ANTIC_PROGRAM PICTURE,ANT",
    "",
    ".MACRO ANTIC_PROGRAM",
    "    :+204 dta $4F,a(:1+$0000+#*40)",
    "    :+36 dta $4F,a(:1+$1FF0+#*40)",
    "    dta $41,a(:2)",
    ".ENDM",
    "",
};

constexpr char hexDigits[] = "0123456789ABCDEF";

// "$" and two upper-case hexadecimal digits, zero-terminated.
void formatHexByte(char *text, uchar value)
{
    text[0] = '$';
    text[1] = hexDigits[value >> 4];
    text[2] = hexDigits[value & 0x0F];
    text[3] = '\0';
}

// Only the cells' luminances reach the picture, the left cell's in the high
// nibble.
quint8 pictureByte(uchar leftCell, uchar rightCell)
{
    return quint8((leftCell & 0x0F) << 4 | (rightCell & 0x0F));
}

template <std::size_t N>
void writeLines(QTextStream &out, const char *const (&lines)[N])
{
    for (const char *line : lines)
        out << line << Qt::endl;
}

void writePictureLine(QTextStream &out, const uchar *rowCells)
{
    out << "    dta ";
    char item[4];
    for (int i = 0; i < RowBytes; ++i) {
        if (i > 0)
            out << ", ";
        formatHexByte(item, pictureByte(rowCells[2 * i], rowCells[2 * i + 1]));
        out << item;
    }
    out << Qt::endl;
}

void writePictureLines(QTextStream &out, const uchar *cells)
{
    for (int row = 0; row < Gr9Engine::PictureHeight; ++row) {
        if (DisplayProgram::hasGuardBytesBefore(row))
            out << guardBytesLine << Qt::endl;
        if (row == 0)
            out << pictureLabel << Qt::endl;
        writePictureLine(out, cells + row * Gr9Engine::CellsPerLine);
    }
}

// Both fills end by count. Each replaces the placeholders in order from
// where its scan starts and never looks back, so a filled value that equals
// a placeholder cannot be taken for one.
void fillPicture(quint8 *file, const uchar *cells)
{
    int position = PictureScanOffset;
    for (int cell = 0; cell < Gr9Engine::CellCount; ++position) {
        if (file[position] == PicturePlaceholder) {
            file[position] = pictureByte(cells[cell], cells[cell + 1]);
            cell += 2;
        }
    }
}

void fillSpanColours(quint8 *file, const uchar *hues)
{
    int position = ColourScanOffset;
    for (int span = 0; span < Gr9Engine::SpanCount; ++position) {
        if (file[position] == ColourPlaceholder) {
            file[position] = hues[span] & 0xF0;
            ++span;
        }
    }
}

} // namespace

void Gr9Engine::writeAsm(QTextStream &out)
{
    writeLines(out, listingHead);
    writePictureLines(out, outputCells);
    writeLines(out, displayListLines);
    spanColourIndex = 0;
    DisplayProgram::forEachCodeLine([this, &out](const DisplayProgram::CodeLine &line) {
        if (line.isSpanColour())
            out << "    pc(" << nextSpanColourText() << ")";
        else
            out << line.text;
        out << Qt::endl;
    });
}

// Stays on the last span once it is reached, so it never reads past the
// table.
const char *Gr9Engine::nextSpanColourText()
{
    const uchar hue = spanHues[spanColourIndex];
    if (spanColourIndex < SpanCount - 1)
        ++spanColourIndex;
    formatHexByte(spanColourText, hue);
    return spanColourText;
}

void Gr9Engine::writeXex(QDataStream &out) const
{
    quint8 file[XexSize];
    std::copy(xexTemplate.begin(), xexTemplate.end(), file);
    fillPicture(file, outputCells);
    fillSpanColours(file, spanHues);
    for (quint8 byte : file)
        out << qint8(byte);
}
