#include "xextemplate.h"

namespace {

using namespace DisplayProgram;

constexpr quint16 LoadFileMark = 0xFFFF;

// The load file as it is laid down, with the file offsets the writer's
// scans rely on.
struct XexImage
{
    std::array<quint8, XexSize> bytes{};
    int size = 0;
    int pictureOffset = 0;
    int firstColourLineOffset = 0;

    constexpr void put(quint8 byte) { bytes[size++] = byte; }

    constexpr void putRepeated(quint8 byte, int count)
    {
        for (int i = 0; i < count; ++i)
            put(byte);
    }

    constexpr void putWord(quint16 word)
    {
        put(lowByte(word));
        put(highByte(word));
    }

    // DOS stores the data that follows from first to last, both inclusive.
    constexpr void putSegmentHeader(quint16 first, quint16 last)
    {
        putWord(first);
        putWord(last);
    }
};

constexpr int codeSize()
{
    int size = 0;
    forEachCodeLine([&size](const CodeLine &line) { size += line.size; });
    return size;
}

constexpr quint16 ProgramEnd = MainAddress + codeSize() - 1;

constexpr void putPicture(XexImage &xex)
{
    for (int row = 0; row < Gr9Engine::PictureHeight; ++row) {
        if (hasGuardBytesBefore(row))
            xex.putRepeated(0x00, GuardByteCount);
        if (row == 0)
            xex.pictureOffset = xex.size;
        xex.putRepeated(PicturePlaceholder, RowBytes);
    }
}

constexpr void putDisplayList(XexImage &xex)
{
    for (int row = 0; row < Gr9Engine::PictureHeight; ++row) {
        xex.put(ModeFLineWithAddress);
        xex.putWord(pictureRowAddress(row));
    }
    xex.put(JumpAndWaitForBlank);
    xex.putWord(DisplayListAddress);
}

constexpr void putCode(XexImage &xex)
{
    forEachCodeLine([&xex](const CodeLine &line) {
        if (line.isSpanColour() && xex.firstColourLineOffset == 0)
            xex.firstColourLineOffset = xex.size;
        for (int i = 0; i < line.size; ++i)
            xex.put(line.bytes[i]);
    });
}

// Three segments: the run address, everything from the origin up to the
// alignment before the display list, then the display list and the code.
constexpr XexImage assembleTemplate()
{
    XexImage xex;
    xex.putWord(LoadFileMark);
    xex.putSegmentHeader(RunAddressVector, RunAddressVector + 1);
    xex.putWord(MainAddress);
    xex.putSegmentHeader(Origin, PictureEnd);
    putPicture(xex);
    xex.putSegmentHeader(DisplayListAddress, ProgramEnd);
    putDisplayList(xex);
    putCode(xex);
    return xex;
}

constexpr XexImage assembled = assembleTemplate();

static_assert(assembled.size == XexSize, "the template must fill the load file exactly");
static_assert(assembled.pictureOffset == PictureScanOffset, "the picture scan must start at the first picture byte");
static_assert(assembled.firstColourLineOffset == ColourScanOffset,
              "the colour scan must start at the first span colour line");

} // namespace

constexpr std::array<quint8, XexSize> xexTemplate = assembled.bytes;
