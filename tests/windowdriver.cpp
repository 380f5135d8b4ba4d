/*
 * Drives the main window in tests as a user would and reads back what it shows. A DialogScript
 * holds a queue of steps; each step checks that a dialog is the kind it expects and answers it
 * through a queued call. A 10 ms timer hands the next step to each newly active modal dialog, and
 * closes any dialog no step accepts. The preview helpers find the scene's single pixmap item so
 * tests can compare it with pixels computed from an engine for the same mode.
 */
#include "windowdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The steps act through queued calls, so that a dialog that opens another
// one (the question before replacing a file) does so in its own event loop,
// where this script's timer can still reach it.
void queueCall(QObject *object, const char *method)
{
    QMetaObject::invokeMethod(object, method, Qt::QueuedConnection);
}

// File dialogs add their name filters and message boxes add their text and icon; any other dialog
// keeps the defaults for those fields.
DialogScript::SeenDialog describe(QWidget *dialog)
{
    DialogScript::SeenDialog seen;
    seen.title = dialog->windowTitle();
    if (const auto *fileDialog = qobject_cast<QFileDialog *>(dialog))
        seen.nameFilters = fileDialog->nameFilters();
    if (const auto *messageBox = qobject_cast<QMessageBox *>(dialog)) {
        seen.text = messageBox->text();
        seen.icon = messageBox->icon();
    }
    return seen;
}

} // namespace

DialogScript::DialogScript()
{
    // The timer runs from construction, so it also fires inside the nested event loop where a
    // clicked slot waits for its dialog.
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &DialogScript::takeStepOnNewDialog);
    timer.start();
}

void DialogScript::chooseFile(const QString &fileName)
{
    steps.append([fileName](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        // A dialog without a line edit of this name makes the step fail, and takeStepOnNewDialog
        // then rejects it as unexpected.
        auto *nameEdit = fileDialog ? fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!nameEdit)
            return false;
        nameEdit->setText(fileName);
        queueCall(fileDialog, "accept");
        return true;
    });
}

void DialogScript::cancelFileDialog()
{
    steps.append([](QWidget *dialog) {
        if (!qobject_cast<QFileDialog *>(dialog))
            return false;
        queueCall(dialog, "reject");
        return true;
    });
}

void DialogScript::confirmReplacing()
{
    pressMessageBoxButton(QMessageBox::Yes);
}

void DialogScript::acknowledgeWarning()
{
    pressMessageBoxButton(QMessageBox::Ok);
}

void DialogScript::pressMessageBoxButton(QMessageBox::StandardButton which)
{
    steps.append([which](QWidget *dialog) {
        auto *messageBox = qobject_cast<QMessageBox *>(dialog);
        // button() gives null when the box lacks that standard button, which makes the step fail
        // as well.
        QAbstractButton *button = messageBox ? messageBox->button(which) : nullptr;
        if (!button)
            return false;
        queueCall(button, "click");
        return true;
    });
}

void DialogScript::takeStepOnNewDialog()
{
    QWidget *dialog = QApplication::activeModalWidget();
    // A dialog that is active again after a dialog it opened has closed is skipped here, so each
    // dialog gets at most one step.
    if (!dialog || !dialog->isVisible() || handledDialogs.contains(dialog))
        return;
    handledDialogs.append(dialog);
    seenDialogs.append(describe(dialog));
    // Once a step is missing or fails, the remaining steps are dropped, so every later dialog is
    // also closed as unexpected.
    if (steps.isEmpty() || !steps.takeFirst()(dialog)) {
        steps.clear();
        // The prefix marks the mismatch in the recorded title, where a test that checks titles
        // will see it.
        seenDialogs.last().title.prepend(QStringLiteral("unexpected: "));
        queueCall(dialog, "reject");
    }
}

const QGraphicsPixmapItem *shownPreviewItem(const MainWindow &window)
{
    const auto *view = widgetNamed<QGraphicsView>(window, "graphicsView");
    if (!view || !view->scene())
        return nullptr;
    const QList<QGraphicsItem *> items = view->scene()->items();
    // Anything other than exactly one item, or a single item that is not a pixmap, gives null.
    return items.size() == 1 ? qgraphicsitem_cast<const QGraphicsPixmapItem *>(items.first()) : nullptr;
}

QImage shownPreview(const MainWindow &window)
{
    const QGraphicsPixmapItem *item = shownPreviewItem(window);
    return item ? item->pixmap().toImage() : QImage();
}

qint64 shownPreviewKey(const MainWindow &window)
{
    const QGraphicsPixmapItem *item = shownPreviewItem(window);
    // Each pixmap built anew has its own cache key, so a redraw changes the key even when the
    // pixels are the same.
    return item ? item->pixmap().cacheKey() : 0;
}

QVector<QRgb> storedPixelsOf(const QImage &image)
{
    QVector<QRgb> pixels;
    // A picture that is not 32 bits deep gives an empty vector, so a comparison fails instead of
    // misreading its rows.
    if (image.depth() != 32)
        return pixels;
    pixels.reserve(image.width() * image.height());
    for (int y = 0; y < image.height(); ++y) {
        // Each scan line is read as raw words so the stored top byte is kept; width words are
        // taken from each row.
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        pixels.append(QVector<QRgb>(line, line + image.width()));
    }
    return pixels;
}

QVector<QRgb> expectedPreview(const Gr9Engine &engine, int mode)
{
    QVector<QRgb> pixels;
    pixels.reserve(Gr9Engine::PixelCount);
    for (int y = 0; y < Gr9Engine::PictureHeight; ++y)
        for (int x = 0; x < Gr9Engine::PictureWidth; ++x)
            pixels.append(engine.previewPixel(quint16(x), quint16(y), quint8(mode)) | 0xFF000000);
    return pixels;
}

std::unique_ptr<Gr9Engine> testPatternAt(int saturationPercent)
{
    auto engine = std::make_unique<Gr9Engine>();
    // Saturation is set before the pattern is made, the same order the slider slot uses.
    engine->setSaturationPercent(saturationPercent);
    engine->makeTestPattern();
    return engine;
}

std::unique_ptr<Gr9Engine> pictureAt(const QVector<QRgb> &pixels, int saturationPercent)
{
    auto engine = std::make_unique<Gr9Engine>();
    engine->setSaturationPercent(saturationPercent);
    engine->loadPicture(pixels.constData());
    return engine;
}

bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    // A short write counts as failure; the file closes when it leaves scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void clickButton(const MainWindow &window, const char *name)
{
    QTest::mouseClick(widgetNamed<QAbstractButton>(window, name), Qt::LeftButton);
}

bool loadThroughDialog(MainWindow &window, const QString &fileName)
{
    // The script must exist before the click, because the slot stays inside the file dialog until
    // that dialog closes.
    DialogScript script;
    script.chooseFile(fileName);
    clickButton(window, "pushButton_Load");
    // A warning or any other dialog after the file dialog makes the count differ from one.
    return script.finished() && script.seen().size() == 1;
}
