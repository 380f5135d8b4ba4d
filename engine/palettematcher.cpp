/*
 * Finds the nearest palette entry to a colour by ranking every entry with one 32-bit key and
 * taking the smallest, using a portable loop, SSE2 or AVX2. setPalette turns a palette into three
 * parallel arrays: packed red-blue and green channels, and each entry's constant key part.
 * nearestIndex packs the colour's channels the same way and hands all of this to a kernel. The
 * kernel is picked once per matcher, when it is constructed.
 */
#include "palettematcher.h"

#include <algorithm>

// SSE2 is part of every x86-64 processor; AVX2 is chosen at run time.
#ifdef __x86_64__
#include <immintrin.h>
#define RASTAVEL_X86_64 1
#endif

namespace {

// Two 16-bit halves of a word, as the multiply-add instructions read them.
constexpr quint32 halves(int high, int low)
{
    return quint32(high) << 16 | (quint32(low) & 0xFFFFu);
}

// 4 * 255 = 1020 and -128 * 255 = -32640 both fit a signed 16-bit half. Each channel product is
// then 4 * -128 = -512 times the plain product, which is the key's -512 * (p . c) term. The most
// negative key is about -99.9 million, so it fits 32 bits.
constexpr int PaletteScale = 4;
constexpr int ColourScale = -128;

struct SearchArgs
{
    const quint32 *redBlue;
    const quint32 *green;
    const qint32 *keyBase;
    int count;
    quint32 colourRedBlue;
    quint32 colourGreen;
};

// Works like one lane of the 16-bit multiply-add: both signed halves are multiplied and the two
// products added. The green word's zero high half adds nothing.
qint32 productOfHalves(quint32 a, quint32 b)
{
    return qint32(qint16(a >> 16)) * qint16(b >> 16) + qint32(qint16(a & 0xFFFFu)) * qint16(b & 0xFFFFu);
}

qint32 smallestKeyPortable(const SearchArgs &a)
{
    // The products are never positive, so entry 0's key is at most keyBase[0]. A start that high
    // cannot win over a real key.
    qint32 best = a.keyBase[0];
    for (int i = 0; i < a.count; ++i) {
        const qint32 key = a.keyBase[i] + productOfHalves(a.redBlue[i], a.colourRedBlue)
            + productOfHalves(a.green[i], a.colourGreen);
        best = std::min(best, key);
    }
    return best;
}

#ifdef RASTAVEL_X86_64

__m128i loadSse2(const void *at)
{
    return _mm_load_si128(static_cast<const __m128i *>(at));
}

__m128i keysSse2(const SearchArgs &a, int i, __m128i redBlue, __m128i green)
{
    const __m128i products =
        _mm_add_epi32(_mm_madd_epi16(loadSse2(a.redBlue + i), redBlue), _mm_madd_epi16(loadSse2(a.green + i), green));
    return _mm_add_epi32(products, loadSse2(a.keyBase + i));
}

// SSE2 has no 32-bit minimum of its own.
__m128i minSse2(__m128i a, __m128i b)
{
    // The compare gives all ones where a > b; the or takes b there and a elsewhere.
    const __m128i bSmaller = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(bSmaller, b), _mm_andnot_si128(bSmaller, a));
}

// Needs count to be a positive multiple of 16 and the arrays 16-byte aligned; setPalette's padding
// and the alignas in the header provide both. The first 16 keys seed four accumulators, and each
// later block of 16 is folded in.
qint32 smallestKeySse2(const SearchArgs &a)
{
    const __m128i redBlue = _mm_set1_epi32(int(a.colourRedBlue));
    const __m128i green = _mm_set1_epi32(int(a.colourGreen));
    __m128i best[4];
    for (int part = 0; part < 4; ++part)
        best[part] = keysSse2(a, 4 * part, redBlue, green);
    for (int i = 16; i < a.count; i += 16)
        for (int part = 0; part < 4; ++part)
            best[part] = minSse2(best[part], keysSse2(a, i + 4 * part, redBlue, green));
    __m128i lanes = minSse2(minSse2(best[0], best[1]), minSse2(best[2], best[3]));
    // Swapping the 64-bit halves and then neighbouring lanes leaves the minimum of all four lanes
    // in lane 0.
    lanes = minSse2(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = minSse2(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(lanes);
}

__attribute__((target("avx2"))) __m256i loadAvx2(const void *at)
{
    return _mm256_load_si256(static_cast<const __m256i *>(at));
}

__attribute__((target("avx2"))) __m256i keysAvx2(const SearchArgs &a, int i, __m256i redBlue, __m256i green)
{
    const __m256i products = _mm256_add_epi32(_mm256_madd_epi16(loadAvx2(a.redBlue + i), redBlue),
                                              _mm256_madd_epi16(loadAvx2(a.green + i), green));
    return _mm256_add_epi32(products, loadAvx2(a.keyBase + i));
}

// Works as the SSE2 kernel does, with two 8-lane accumulators per block of 16. The upper 128 bits
// are folded onto the lower before the same four-lane reduction.
__attribute__((target("avx2"))) qint32 smallestKeyAvx2(const SearchArgs &a)
{
    const __m256i redBlue = _mm256_set1_epi32(int(a.colourRedBlue));
    const __m256i green = _mm256_set1_epi32(int(a.colourGreen));
    __m256i best0 = keysAvx2(a, 0, redBlue, green);
    __m256i best1 = keysAvx2(a, 8, redBlue, green);
    for (int i = 16; i < a.count; i += 16) {
        best0 = _mm256_min_epi32(best0, keysAvx2(a, i, redBlue, green));
        best1 = _mm256_min_epi32(best1, keysAvx2(a, i + 8, redBlue, green));
    }
    const __m256i best = _mm256_min_epi32(best0, best1);
    __m128i lanes = _mm_min_epi32(_mm256_castsi256_si128(best), _mm256_extracti128_si256(best, 1));
    lanes = _mm_min_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_min_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(lanes);
}

#endif

} // namespace

// Before setPalette, every key is 0 with 16 zeroed entries, so nearestIndex returns 0.
PaletteMatcher::PaletteMatcher()
    : redBlue()
    , green()
    , keyBase()
    , count(EntriesPerStep)
    , kernel(fastestKernel())
{
}

void PaletteMatcher::setPalette(const QRgb *palette)
{
    count = 0;
    for (int i = 0; i < PaletteSize; ++i) {
        // Alpha is dropped, so colours that differ only in alpha count as repeats.
        const QRgb colour = palette[i] & 0x00FFFFFFu;
        // Example: if entries 3 and 7 are both black, 7 is never stored; any tie would have gone
        // to 3 anyway.
        const bool repeated = std::any_of(palette, palette + i, [colour](QRgb earlier) {
            return (earlier & 0x00FFFFFFu) == colour;
        });
        if (repeated)
            continue;
        const int red = qRed(colour), greenLevel = qGreen(colour), blue = qBlue(colour);
        redBlue[count] = halves(PaletteScale * red, PaletteScale * blue);
        green[count] = halves(0, PaletteScale * greenLevel);
        // Stores the palette index i, not count, so the key's low byte names the palette entry
        // even after skipped ones.
        keyBase[count] = 256 * (red * red + greenLevel * greenLevel + blue * blue) + i;
        ++count;
    }
    // Example: 200 distinct colours are padded to 208 entries. 256 distinct colours already make a
    // multiple of 16, so padding never runs past the arrays.
    for (; count % EntriesPerStep; ++count) {
        redBlue[count] = redBlue[0];
        green[count] = green[0];
        keyBase[count] = keyBase[0];
    }
}

int PaletteMatcher::nearestIndex(QRgb colour) const
{
    return nearestIndex(colour, kernel);
}

int PaletteMatcher::nearestIndex(QRgb colour, Kernel searchKernel) const
{
    const SearchArgs args{redBlue, green, keyBase, count,
                          halves(ColourScale * qRed(colour), ColourScale * qBlue(colour)),
                          halves(0, ColourScale * qGreen(colour))};
    qint32 key;
    // Builds that are not x86-64 have no SSE2 or AVX2 cases, so any kernel falls to the portable
    // loop.
    switch (searchKernel) {
#ifdef RASTAVEL_X86_64
    case Kernel::Sse2:
        key = smallestKeySse2(args);
        break;
    case Kernel::Avx2:
        key = smallestKeyAvx2(args);
        break;
#endif
    default:
        key = smallestKeyPortable(args);
        break;
    }
    // The low byte of the key is the index, negative keys included.
    return int(quint32(key) & 0xFFu);
}

bool PaletteMatcher::runsHere(Kernel searchKernel)
{
    switch (searchKernel) {
#ifdef RASTAVEL_X86_64
    case Kernel::Sse2:
        return true;
    case Kernel::Avx2:
        // An engine built before the run-time library's own start-up code
        // ran would otherwise read processor features not yet filled in.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#endif
    case Kernel::Portable:
        return true;
    default:
        return false;
    }
}

PaletteMatcher::Kernel PaletteMatcher::fastestKernel()
{
    // The widest kernel is tried first; on processors that are not x86-64 both fail runsHere.
    for (Kernel candidate : {Kernel::Avx2, Kernel::Sse2})
        if (runsHere(candidate))
            return candidate;
    return Kernel::Portable;
}
