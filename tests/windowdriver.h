#ifndef WINDOWDRIVER_H
#define WINDOWDRIVER_H

#include "mainwindow.h"

#include <QImage>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

class QGraphicsPixmapItem;

// Plays the user's part in the modal dialogs that a click opens. While the
// clicked slot waits in a dialog's own event loop, a timer finds each newly
// opened dialog, notes what it showed and takes the next scripted step on it.
// A dialog that no step expects is noted and closed, so that a wrong dialog
// fails the test instead of hanging it.
class DialogScript : public QObject
{
public:
    struct SeenDialog
    {
        QString title;
        QStringList nameFilters;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    DialogScript();

    void chooseFile(const QString &fileName);
    void cancelFileDialog();
    void confirmReplacing();
    void acknowledgeWarning();

    bool finished() const { return steps.isEmpty(); }
    const QVector<SeenDialog> &seen() const { return seenDialogs; }

private:
    using Step = std::function<bool(QWidget *)>;

    void pressMessageBoxButton(QMessageBox::StandardButton which);
    void takeStepOnNewDialog();

    QTimer timer;
    // A dialog is active again once a dialog it opened has closed; it must
    // not count as new then.
    QVector<QPointer<QWidget>> handledDialogs;
    QList<Step> steps;
    QVector<SeenDialog> seenDialogs;
};

// The picture the window shows: its scene must hold exactly one pixmap item.
const QGraphicsPixmapItem *shownPreviewItem(const MainWindow &window);
QImage shownPreview(const MainWindow &window);
// Tells one drawing of the preview from the next; 0 when none is shown.
qint64 shownPreviewKey(const MainWindow &window);

// The 32-bit words of a picture as stored, top byte included.
QVector<QRgb> storedPixelsOf(const QImage &image);

// What the window must show for a preview mode of the engine: every pixel
// with its top byte set.
QVector<QRgb> expectedPreview(const Gr9Engine &engine, int mode);

template <typename Widget>
Widget *widgetNamed(const MainWindow &window, const char *name)
{
    return window.findChild<Widget *>(QLatin1String(name));
}

// Engines to compare the window with, at a saturation the slider can set.
std::unique_ptr<Gr9Engine> testPatternAt(int saturationPercent);
std::unique_ptr<Gr9Engine> pictureAt(const QVector<QRgb> &pixels, int saturationPercent);

bool writeFile(const QString &fileName, const QByteArray &bytes);

// Loads a picture as a user does: clicks "Load Picture", fills in the name
// and accepts. False when the window opened any other dialog.
bool loadThroughDialog(MainWindow &window, const QString &fileName);

void clickButton(const MainWindow &window, const char *name);

#endif
