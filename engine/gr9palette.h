#ifndef GR9PALETTE_H
#define GR9PALETTE_H

#include "palettematcher.h"

#include <QRgb>
#include <QtGlobal>

// Colour model of the Graphics 9 conversion: the fixed palette the Atari
// shows, the palette generated for matching at the current saturation, the
// grey and green luminance ramps, and matching a colour to a colour byte
// (hue in the high nibble, luminance in the low nibble).
class Gr9Palette
{
public:
    static constexpr int PaletteSize = 256;

    Gr9Palette();

    void setSaturation(double level);

    QRgb matchPaletteColour(uchar colourByte) const { return matchPalette[colourByte]; }
    QRgb outputPaletteColour(uchar colourByte) const { return outputPalette[colourByte]; }
    static QRgb grayColour(uchar colourByte);
    static QRgb greenColour(uchar colourByte);

    static quint32 colourDistance(QRgb a, QRgb b);
    static QRgb averageOfFour(QRgb p0, QRgb p1, QRgb p2, QRgb p3);
    static uchar lumaOf(QRgb colour);
    uchar matchColourByte(QRgb colour) const;
    uchar matchColourByteReference(QRgb colour) const;

    double saturation;
    QRgb outputPalette[PaletteSize];
    QRgb matchPalette[PaletteSize];

private:
    // Holds the match palette in the form the fast search reads; rebuilt
    // with the palette, which nothing else writes.
    PaletteMatcher matcher;

    void buildMatchPalette();
    QRgb paletteEntry(uchar colourByte) const;
};

#endif
