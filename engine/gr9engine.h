#ifndef GR9ENGINE_H
#define GR9ENGINE_H

#include "gr9palette.h"

class QDataStream;
class QTextStream;

// The seven pictures the window can show; a mode above ModeChroma shows the
// source picture.
enum PreviewMode : quint8 {
    ModeOriginal,
    ModeGtia,
    ModeAtariPal,
    ModeOutput,
    ModeGray,
    ModeGreen,
    ModeChroma,
};

// Carries one 320 x 240 picture through the conversion into 80 x 240
// Graphics 9 cells with one hue per span, and keeps the preview pictures of
// every stage. All buffers live inside the object: a conversion allocates
// nothing.
class Gr9Engine : public Gr9Palette
{
public:
    static constexpr int PictureWidth = 320;
    static constexpr int PictureHeight = 240;
    static constexpr int PixelCount = PictureWidth * PictureHeight;
    static constexpr int PixelsPerCell = 4;
    static constexpr int CellsPerLine = PictureWidth / PixelsPerCell;
    static constexpr int CellCount = CellsPerLine * PictureHeight;
    static constexpr int SpansPerLinePair = 13;
    static constexpr int LinePairCount = PictureHeight / 2;
    static constexpr int SpanCount = SpansPerLinePair * LinePairCount;

    Gr9Engine();

    void makeTestPattern();
    QRgb previewPixel(quint16 x, quint16 y, quint8 mode) const;
    void setSaturationPercent(double percent);
    void loadPicture(const QRgb *pixels);
    void convert();
    void convertReference();

    static int dominantHue(const uchar *run, quint32 count);
    void chooseSpanHues(const uchar *matched, uchar *output);

    void writeAsm(QTextStream &out);
    const char *nextSpanColourText();
    void writeXex(QDataStream &out) const;

    QRgb sourcePixels[PixelCount];
    QRgb matchPreview[PixelCount];
    QRgb averagePreview[PixelCount];
    QRgb outputPreview[PixelCount];
    QRgb grayPreview[PixelCount];
    QRgb greenPreview[PixelCount];
    QRgb chromaPreview[PixelCount];
    QRgb cellColours[CellCount];
    uchar matchedCells[CellCount];
    uchar outputCells[CellCount];
    uchar spanHues[SpanCount];
    char spanColourText[4];
    qint32 spanColourIndex;
    quint16 width;
    quint16 height;

private:
    using Matcher = uchar (Gr9Palette::*)(QRgb) const;

    void convertWith(Matcher match);
    void matchCells(Matcher match);
    void fillPreviews();
};

// The window asks for every pixel of a preview on each redraw; defined here
// so that its loop can take the choice of buffer out of the loop.
inline QRgb Gr9Engine::previewPixel(quint16 x, quint16 y, quint8 mode) const
{
    const quint32 index = quint32(width) * y + x;
    switch (mode) {
    case ModeGtia:
        return averagePreview[index];
    case ModeAtariPal:
        return matchPreview[index];
    case ModeOutput:
        return outputPreview[index];
    case ModeGray:
        return grayPreview[index];
    case ModeGreen:
        return greenPreview[index];
    case ModeChroma:
        return chromaPreview[index];
    default:
        return sourcePixels[index];
    }
}

#endif
