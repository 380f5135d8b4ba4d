#include "pictureloading.h"

#include "gr9engine.h"

#include <QCoreApplication>
#include <QImageReader>

namespace {

// A picture is decoded whole before it is scaled down, so a file that
// declares a huge size is refused before any of it is decoded. The size is
// reckoned at four bytes a pixel, what a colour JPEG takes once decoded.
constexpr qint64 MaxPictureBytes = qint64(1) << 30;

bool isTooLargeToDecode(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * size.height() * 4 > MaxPictureBytes;
}

} // namespace

QImage readUprightPicture(const QString &fileName, QString *failure)
{
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (isTooLargeToDecode(size)) {
        *failure = QCoreApplication::translate("MainWindow", "The picture is too large (%1 × %2 pixels).")
                       .arg(size.width())
                       .arg(size.height());
        return QImage();
    }
    const QImage picture = reader.read();
    if (picture.isNull())
        *failure = reader.errorString();
    return picture;
}

void copyScaledPicture(const QImage &picture, QRgb *pixels)
{
    const QImage scaled = picture.scaled(QSize(Gr9Engine::PictureWidth, Gr9Engine::PictureHeight),
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < Gr9Engine::PictureHeight; ++y)
        for (int x = 0; x < Gr9Engine::PictureWidth; ++x)
            pixels[Gr9Engine::PictureWidth * y + x] = scaled.pixel(x, y);
}
