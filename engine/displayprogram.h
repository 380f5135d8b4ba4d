#ifndef DISPLAYPROGRAM_H
#define DISPLAYPROGRAM_H

#include "gr9engine.h"

#include <cstddef>

// The Atari program that shows a converted picture, described once for both
// outputs: the assembler listing writes the text of each code line, the
// executable template holds the bytes the assembler makes of the same line.
namespace DisplayProgram {

constexpr quint8 lowByte(quint16 word) { return quint8(word & 0xFF); }
constexpr quint8 highByte(quint16 word) { return quint8(word >> 8); }

// What the executable template holds where a conversion puts its results:
// every picture byte as two cells of luminance 15, every span in hue 15.
constexpr quint8 PicturePlaceholder = 0xFF;
constexpr quint8 ColourPlaceholder = 0xF0;

// Memory layout. ANTIC cannot scan a line across a 4 KB boundary, so 16
// zero bytes stand before each of the two picture banks and the second bank
// starts exactly on the boundary.
constexpr quint16 Origin = 0x2000;
constexpr int GuardByteCount = 16;
constexpr int RowBytes = Gr9Engine::CellsPerLine / 2;
constexpr int FirstBankRows = 204;
constexpr quint16 PictureAddress = Origin + GuardByteCount;
constexpr quint16 SecondBankAddress = PictureAddress + FirstBankRows * RowBytes + GuardByteCount;
constexpr quint16 PictureEnd = SecondBankAddress + (Gr9Engine::PictureHeight - FirstBankRows) * RowBytes - 1;
constexpr quint16 DisplayListAlignment = 0x0400;
constexpr quint16 DisplayListAddress = (PictureEnd + DisplayListAlignment) / DisplayListAlignment * DisplayListAlignment;
constexpr int DisplayListEntrySize = 3;
constexpr int DisplayListSize = (Gr9Engine::PictureHeight + 1) * DisplayListEntrySize;
constexpr quint16 MainAddress = DisplayListAddress + DisplayListSize;
constexpr quint16 RunAddressVector = 0x02E0;

static_assert(SecondBankAddress % 0x1000 == 0, "the second picture bank must start on a 4 KB boundary");

constexpr bool hasGuardBytesBefore(int row)
{
    return row == 0 || row == FirstBankRows;
}

constexpr quint16 pictureRowAddress(int row)
{
    return row < FirstBankRows ? quint16(PictureAddress + row * RowBytes)
                               : quint16(SecondBankAddress + (row - FirstBankRows) * RowBytes);
}

// ANTIC display list instructions: a mode F line that loads its own memory
// address, and a jump that waits for the vertical blank.
constexpr quint8 ModeFLineWithAddress = 0x4F;
constexpr quint8 JumpAndWaitForBlank = 0x41;

// The machine's registers and the operating system's shadows of them, by
// the names the listing's equates give them.
constexpr quint16 DMACTLS = 0x022F;
constexpr quint16 DLPTRS = 0x0230;
constexpr quint16 GTICTLS = 0x026F;
constexpr quint16 COLPM0S = 0x02C0;
constexpr quint16 COLPM1S = 0x02C1;
constexpr quint16 COLPM2S = 0x02C2;
constexpr quint16 COLPM3S = 0x02C3;
constexpr quint16 COLPF0S = 0x02C4;
constexpr quint16 COLPF1S = 0x02C5;
constexpr quint16 COLPF2S = 0x02C6;
constexpr quint16 COLPF3S = 0x02C7;
constexpr quint16 COLBAKS = 0x02C8;
constexpr quint16 HPOSP0 = 0xD000;
constexpr quint16 HPOSP1 = 0xD001;
constexpr quint16 SIZEP0 = 0xD008;
constexpr quint16 SIZEP1 = 0xD009;
constexpr quint16 GRAFP0 = 0xD00D;
constexpr quint16 GRAFP1 = 0xD00E;
constexpr quint16 COLBAK = 0xD01A;
constexpr quint16 TRIG0 = 0xD010;
constexpr quint16 TRIG1 = 0xD011;
constexpr quint16 CONSOL = 0xD01F;
constexpr quint16 SKCTL = 0xD20F;
constexpr quint16 WSYNC = 0xD40A;
constexpr quint16 VCOUNT = 0xD40B;

// 6502 opcodes the program uses.
constexpr quint8 LoadImmediate = 0xA9;
constexpr quint8 LoadZeroPage = 0xA5;
constexpr quint8 LoadAbsolute = 0xAD;
constexpr quint8 StoreAbsolute = 0x8D;
constexpr quint8 CompareImmediate = 0xC9;
constexpr quint8 AndImmediate = 0x29;
constexpr quint8 BranchIfNotEqual = 0xD0;
constexpr quint8 BranchIfEqual = 0xF0;
constexpr quint8 Jump = 0x4C;
constexpr quint8 Return = 0x60;
constexpr quint8 NoOperation = 0xEA;

// One line of the program's code: its whole text in the listing and the
// bytes assembled from it. A span colour line has no fixed text, as its
// value comes from the conversion.
struct CodeLine
{
    const char *text;
    int size;
    quint8 bytes[5];

    constexpr bool isSpanColour() const { return text == nullptr; }
};

// A label or an empty line: text that makes no bytes.
constexpr CodeLine bare(const char *text) { return {text, 0, {}}; }

constexpr CodeLine single(const char *text, quint8 opcode) { return {text, 1, {opcode}}; }

constexpr CodeLine immediate(const char *text, quint8 opcode, quint8 value) { return {text, 2, {opcode, value}}; }

// The distance counts from the byte after the branch.
constexpr CodeLine branch(const char *text, quint8 opcode, int distance)
{
    return {text, 2, {opcode, quint8(distance & 0xFF)}};
}

constexpr CodeLine absolute(const char *text, quint8 opcode, quint16 address)
{
    return {text, 3, {opcode, lowByte(address), highByte(address)}};
}

// The poke, pc and mva lines: an immediate load and an absolute store.
constexpr CodeLine store(const char *text, quint8 value, quint16 address)
{
    return {text, 5, {LoadImmediate, value, StoreAbsolute, lowByte(address), highByte(address)}};
}

template <std::size_t N>
constexpr int sizeOf(const CodeLine (&lines)[N])
{
    int size = 0;
    for (const CodeLine &line : lines)
        size += line.size;
    return size;
}

// From MAIN: display off, GTIA mode 9, the display list, every colour black,
// players 0 and 1 as solid black bars at both sides, display on.
constexpr CodeLine startUpLines[] = {
    bare("MAIN"),
    store("    poke(DMACTLS,0)", 0x00, DMACTLS),
    store("    poke(GTICTLS,$40)", 0x40, GTICTLS),
    store("    mva <ANT DLPTRS", lowByte(DisplayListAddress), DLPTRS),
    store("    mva >ANT DLPTRS+1", highByte(DisplayListAddress), DLPTRS + 1),
    store("    poke(COLPM0S,$00)", 0x00, COLPM0S),
    store("    poke(COLPM1S,$00)", 0x00, COLPM1S),
    store("    poke(COLPM2S,$00)", 0x00, COLPM2S),
    store("    poke(COLPM3S,$00)", 0x00, COLPM3S),
    store("    poke(COLPF0S,$00)", 0x00, COLPF0S),
    store("    poke(COLPF1S,$00)", 0x00, COLPF1S),
    store("    poke(COLPF2S,$00)", 0x00, COLPF2S),
    store("    poke(COLPF3S,$00)", 0x00, COLPF3S),
    store("    poke(COLBAKS,$00)", 0x00, COLBAKS),
    store("    poke(GRAFP0,$FF)", 0xFF, GRAFP0),
    store("    poke(GRAFP1,$FF)", 0xFF, GRAFP1),
    store("    poke(SIZEP0,$03)", 0x03, SIZEP0),
    store("    poke(SIZEP1,$03)", 0x03, SIZEP1),
    store("    poke(HPOSP0,$10)", 0x10, HPOSP0),
    store("    poke(HPOSP1,$D0)", 0xD0, HPOSP1),
    store("    poke(DMACTLS,$22)", 0x22, DMACTLS),
};

constexpr quint16 LoopAddress = MainAddress + sizeOf(startUpLines);

// Every frame starts when ANTIC reaches scan line 2.
constexpr CodeLine frameWaitLines[] = {
    bare("LOOP"),
    absolute("    lda VCOUNT", LoadAbsolute, VCOUNT),
    immediate("    cmp #$02", CompareImmediate, 0x02),
    branch("    bne LOOP", BranchIfNotEqual, -7), // back over the three lines from LOOP
};

constexpr CodeLine blackWrite = store("    pc($00)", 0x00, COLBAK);
constexpr CodeLine spanColourWrite = store(nullptr, ColourPlaceholder, COLBAK);
constexpr CodeLine waitForSync = absolute("    sta WSYNC", StoreAbsolute, WSYNC);
constexpr CodeLine threeCycleDelay = immediate("    lda 0", LoadZeroPage, 0x00);
constexpr CodeLine pause = single("    nop", NoOperation);

struct LineRun
{
    CodeLine line;
    int count;
};

// The kernel is timed by its instruction count alone: 124 cycles from one
// line pair's first colour write to the next pair's, so neither the number
// nor the order of these lines may change.
constexpr LineRun kernelStartRuns[] = {{blackWrite, 1}, {waitForSync, 4}, {threeCycleDelay, 1}, {pause, 8}};
constexpr LineRun linePairStartRuns[] = {{pause, 6}};
constexpr LineRun linePairColourRuns[] = {
    {spanColourWrite, 7}, {blackWrite, 1}, {pause, 8}, {spanColourWrite, 6}, {blackWrite, 1}, {pause, 3},
};

// After the last line pair: black, then back to DOS on a trigger, START or
// a key, else on to the next frame. Each branch skips to STOP.
constexpr CodeLine exitLines[] = {
    blackWrite,
    absolute("    lda TRIG0", LoadAbsolute, TRIG0),
    branch("    beq STOP", BranchIfEqual, 0x16),
    absolute("    lda TRIG1", LoadAbsolute, TRIG1),
    branch("    beq STOP", BranchIfEqual, 0x11),
    absolute("    lda CONSOL", LoadAbsolute, CONSOL),
    immediate("    and #1", AndImmediate, 0x01),
    branch("    beq STOP", BranchIfEqual, 0x0A),
    absolute("    lda SKCTL", LoadAbsolute, SKCTL),
    immediate("    and #$04", AndImmediate, 0x04),
    branch("    beq STOP", BranchIfEqual, 0x03),
    absolute("    jmp LOOP", Jump, LoopAddress),
    bare("STOP"),
    single("    rts", Return),
    bare(""),
};

template <std::size_t N, typename Visit>
constexpr void forEachLineOf(const CodeLine (&lines)[N], Visit &visit)
{
    for (const CodeLine &line : lines)
        visit(line);
}

template <std::size_t N, typename Visit>
constexpr void forEachLineOf(const LineRun (&runs)[N], Visit &visit)
{
    for (const LineRun &run : runs) {
        for (int i = 0; i < run.count; ++i)
            visit(run.line);
    }
}

// Visits every line from MAIN to the end of the listing, in order.
template <typename Visit>
constexpr void forEachCodeLine(Visit visit)
{
    forEachLineOf(startUpLines, visit);
    forEachLineOf(frameWaitLines, visit);
    forEachLineOf(kernelStartRuns, visit);
    for (int pair = 0; pair < Gr9Engine::LinePairCount; ++pair) {
        if (pair > 0)
            forEachLineOf(linePairStartRuns, visit);
        forEachLineOf(linePairColourRuns, visit);
    }
    forEachLineOf(exitLines, visit);
}

} // namespace DisplayProgram

#endif
