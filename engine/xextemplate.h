#ifndef XEXTEMPLATE_H
#define XEXTEMPLATE_H

#include "displayprogram.h"

#include <array>

using DisplayProgram::ColourPlaceholder;
using DisplayProgram::PicturePlaceholder;

// The display program as an Atari DOS load file, assembled with every
// picture byte PicturePlaceholder and every span colour ColourPlaceholder.
// The executable writer fills a copy of it with a conversion's results.
constexpr int XexSize = 21572;
extern const std::array<quint8, XexSize> xexTemplate;

// Where the writer starts looking for each kind of placeholder: the first
// picture byte, and the first span colour line, whose value is the byte
// after it. Every lookalike of a placeholder lies outside the stretch that
// its scan covers.
constexpr int PictureScanOffset = 28;
constexpr int ColourScanOffset = 10505;

#endif
