#ifndef ENGINEOUTPUTS_H
#define ENGINEOUTPUTS_H

#include "gr9engine.h"

#include <QByteArray>
#include <QMetaType>

#include <memory>

// Engines are large; test data tables carry them by shared pointer.
using SharedEngine = std::shared_ptr<Gr9Engine>;
Q_DECLARE_METATYPE(SharedEngine)

// An engine whose output cells and span hues are set directly, as if a
// conversion had left every cell and every hue at the given byte.
SharedEngine engineWithUniformOutputs(uchar cell, uchar hue);

// An engine that has converted the test photo at the given saturation.
SharedEngine engineWithConvertedPhoto(double saturationPercent);

// The listing and the executable as the engine writes them, caught in
// memory: the listing through a text stream on a buffer opened without text
// translation, the executable through a data stream.
QByteArray listingOf(Gr9Engine &engine);
QByteArray executableOf(const Gr9Engine &engine);

#endif
