#include "engineoutputs.h"

#include "testpicture.h"

#include <QBuffer>
#include <QDataStream>
#include <QTextStream>

#include <algorithm>

SharedEngine engineWithUniformOutputs(uchar cell, uchar hue)
{
    auto engine = std::make_shared<Gr9Engine>();
    std::fill(std::begin(engine->outputCells), std::end(engine->outputCells), cell);
    std::fill(std::begin(engine->spanHues), std::end(engine->spanHues), hue);
    return engine;
}

SharedEngine engineWithConvertedPhoto(double saturationPercent)
{
    static const QVector<QRgb> photo = decodedTestPhotoPixels();
    auto engine = std::make_shared<Gr9Engine>();
    engine->setSaturationPercent(saturationPercent);
    engine->loadPicture(photo.constData());
    return engine;
}

QByteArray listingOf(Gr9Engine &engine)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream out(&buffer);
    engine.writeAsm(out);
    // Taken while the stream still stands: the last line end must already
    // have flushed it, as the file may be closed before the stream goes.
    const QByteArray written = bytes;
    return written;
}

QByteArray executableOf(const Gr9Engine &engine)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    engine.writeXex(out);
    return bytes;
}
