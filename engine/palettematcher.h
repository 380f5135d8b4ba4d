#ifndef PALETTEMATCHER_H
#define PALETTEMATCHER_H

#include <QRgb>
#include <QtGlobal>

// Finds the nearest entry of a 256-colour palette by squared red-green-blue
// distance, the lowest index winning among equally near entries, exactly as
// a plain scan of all entries does.
//
// Each entry i is ranked by the key 256 * (d - |c|^2) + i, where d is its
// squared distance to the colour c: |c|^2 is the same for every entry, and
// i < 256, so the smallest key belongs to the nearest entry and, among
// equally near ones, to the lowest index. Spelled out, the key is
// 256 * |p|^2 + i - 512 * (p . c) for the entry's colour p: the first part
// is stored with the entry, the second is two 16-bit multiply-adds, so many
// keys are formed and compared at a time.
class PaletteMatcher
{
public:
    static constexpr int PaletteSize = 256;

    // The instruction sets the search is written for. Portable runs on any
    // processor; the others run where the processor has them.
    enum class Kernel { Portable, Sse2, Avx2 };

    PaletteMatcher();

    void setPalette(const QRgb *palette);
    int nearestIndex(QRgb colour) const;
    int nearestIndex(QRgb colour, Kernel kernel) const;

    static bool runsHere(Kernel kernel);
    static Kernel fastestKernel();

private:
    // An entry that repeats the colour of an entry with a lower index can
    // never win, so only the first of equal colours is searched. The count
    // is padded with copies of the first entry, whose keys equal its own.
    static constexpr int EntriesPerStep = 16;

    // 4 * red and 4 * blue as the two 16-bit halves of one word, 4 * green
    // alone in the other; each meets the colour's channels times -128.
    alignas(32) quint32 redBlue[PaletteSize];
    alignas(32) quint32 green[PaletteSize];
    alignas(32) qint32 keyBase[PaletteSize];
    int count;
    Kernel kernel;
};

#endif
