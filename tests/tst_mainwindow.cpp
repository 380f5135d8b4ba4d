/*
 * Qt Test suite for the main window: before each test function, and before each data row, init()
 * makes a fresh temporary folder and a shown MainWindow, and cleanup() drops both. The first group
 * checks the built form: object tree, layout metrics, texts, size policies and fixed sizes. The
 * data-driven checks use the row's data tag as the object name to look up. The second group drives
 * radio buttons, slider keys and push buttons through the helpers, and compares each shown preview
 * with one computed apart from the window for the same mode and saturation.
 */
#include "mainwindow.h"
#include "testpicture.h"
#include "windowdriver.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Indexed by mode value in the preview tests, so entry n must be the button for mode n, from
// ModeOriginal up to ModeChroma.
constexpr const char *modeButtons[] = {
    "radioButton_1", "radioButton_2", "radioButton_3", "radioButton_4",
    "radioButton_5", "radioButton_6", "radioButton_7",
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formTree_data();
    void formTree();
    void layoutSpacingAndMargins_data();
    void layoutSpacingAndMargins();
    void formTexts_data();
    void formTexts();
    void sizePolicies_data();
    void sizePolicies();
    void windowIsFixedAt512();
    void previewViewIsExactly320By240();
    void startState();
    void startsShowingTheTestPatternAtTheEnginesSaturation();
    void applicationIcon();

    void radioButtonShowsItsPreview_data();
    void radioButtonShowsItsPreview();
    void clickingTheCheckedButtonRedrawsTheSamePreview();
    void sliderBeforeALoadRefillsTheTestPattern_data();
    void sliderBeforeALoadRefillsTheTestPattern();
    void sliderAfterALoadConvertsThePictureAgain();
    void saveButtonsCannotBeClickedBeforeALoad();
    void exitClosesTheWindow();

private:
    QString writeTestPhoto();

    // Reset before the folder in cleanup(), so the window is destroyed while the temporary folder
    // and its photo still exist.
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> folder;
};

void TestMainWindow::initTestCase()
{
    // The file dialogs keep their history in the settings: away from the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void TestMainWindow::init()
{
    // A new folder per test keeps one test's written photo out of the next.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    window = std::make_unique<MainWindow>();
    window->show();
    // The size and layout checks below read geometry, so they need the window actually shown, not
    // just created.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestMainWindow::cleanup()
{
    window.reset();
    folder.reset();
}

// Encodes a 320 by 240 test photo as JPEG into the test's folder and returns its path, or an empty
// string if writing failed; callers pass the result to loadThroughDialog inside QVERIFY.
QString TestMainWindow::writeTestPhoto()
{
    const QString fileName = folder->filePath(QStringLiteral("photo.jpg"));
    return writeFile(fileName, encodeJpeg(makeTestPhoto(320, 240))) ? fileName : QString();
}

void TestMainWindow::formTree_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");

    const struct {
        const char *name;
        const char *className;
        const char *parentName;
    } tree[] = {
        {"centralWidget", "QWidget", "MainWindow"},
        {"horizontalLayout_4", "QHBoxLayout", "centralWidget"},
        {"verticalLayout_4", "QVBoxLayout", "horizontalLayout_4"},
        {"frame_1", "QFrame", "centralWidget"},
        {"verticalLayout_2", "QVBoxLayout", "frame_1"},
        {"horizontalLayout_2", "QHBoxLayout", "verticalLayout_2"},
        {"graphicsView", "QGraphicsView", "frame_1"},
        {"groupBox_1", "QGroupBox", "frame_1"},
        {"horizontalLayout", "QHBoxLayout", "groupBox_1"},
        {"verticalLayout", "QVBoxLayout", "horizontalLayout"},
        {"radioButton_1", "QRadioButton", "groupBox_1"},
        {"radioButton_2", "QRadioButton", "groupBox_1"},
        {"radioButton_3", "QRadioButton", "groupBox_1"},
        {"radioButton_4", "QRadioButton", "groupBox_1"},
        {"radioButton_5", "QRadioButton", "groupBox_1"},
        {"radioButton_6", "QRadioButton", "groupBox_1"},
        {"radioButton_7", "QRadioButton", "groupBox_1"},
        {"frame_3", "QFrame", "centralWidget"},
        {"horizontalLayout_6", "QHBoxLayout", "frame_3"},
        {"groupBox_2", "QGroupBox", "frame_3"},
        {"horizontalLayout_5", "QHBoxLayout", "groupBox_2"},
        {"horizontalSlider", "QSlider", "groupBox_2"},
        {"frame_2", "QFrame", "centralWidget"},
        {"verticalLayout_3", "QVBoxLayout", "frame_2"},
        {"horizontalLayout_3", "QHBoxLayout", "verticalLayout_3"},
        {"pushButton_Load", "QPushButton", "frame_2"},
        {"pushButton_Save", "QPushButton", "frame_2"},
        {"pushButton_Compile", "QPushButton", "frame_2"},
        {"pushButton_Exit", "QPushButton", "frame_2"},
    };
    // The row tag is the object's name; formTree reads it back through currentDataTag() to find
    // the object.
    for (const auto &object : tree)
        QTest::newRow(object.name) << object.className << object.parentName;
}

void TestMainWindow::formTree()
{
    QFETCH(QString, className);
    QFETCH(QString, parentName);

    // findChildren searches recursively, so requiring exactly one match also proves the name is
    // unique in the whole tree.
    const QList<QObject *> named = window->findChildren<QObject *>(QLatin1String(QTest::currentDataTag()));
    QCOMPARE(named.size(), 1);
    QCOMPARE(QString::fromLatin1(named.first()->metaObject()->className()), className);
    // For nested layouts the expected parent is the enclosing layout, e.g. verticalLayout_4 under
    // horizontalLayout_4, not the widget.
    QCOMPARE(named.first()->parent()->objectName(), parentName);
}

void TestMainWindow::layoutSpacingAndMargins_data()
{
    QTest::addColumn<int>("margin");

    // Layouts installed directly on a widget expect a margin of 11 on every side, nested ones 0;
    // both kinds expect spacing 6.
    for (const char *installed : {"horizontalLayout_4", "verticalLayout_2", "horizontalLayout", "horizontalLayout_6",
                                  "horizontalLayout_5", "verticalLayout_3"})
        QTest::newRow(installed) << 11;
    for (const char *nested : {"verticalLayout_4", "horizontalLayout_2", "verticalLayout", "horizontalLayout_3"})
        QTest::newRow(nested) << 0;
}

void TestMainWindow::layoutSpacingAndMargins()
{
    QFETCH(int, margin);

    const auto *layout = window->findChild<QLayout *>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 6);
    QCOMPARE(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
}

void TestMainWindow::formTexts_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");

    QTest::newRow("window") << "MainWindow" << "windowTitle" << "Rastavel Gr9 v0.3";
    QTest::newRow("preview group") << "groupBox_1" << "title" << "Preview";
    QTest::newRow("mode 0") << "radioButton_1" << "text" << "Original";
    QTest::newRow("mode 1") << "radioButton_2" << "text" << "GTIA";
    QTest::newRow("mode 2") << "radioButton_3" << "text" << "ATARI PAL";
    QTest::newRow("mode 3") << "radioButton_4" << "text" << "Output";
    QTest::newRow("mode 4") << "radioButton_5" << "text" << "Gray";
    QTest::newRow("mode 5") << "radioButton_6" << "text" << "Green";
    QTest::newRow("mode 6") << "radioButton_7" << "text" << "Chroma";
    QTest::newRow("saturation group") << "groupBox_2" << "title" << "Saturation Level";
    QTest::newRow("load") << "pushButton_Load" << "text" << "Load Picture";
    QTest::newRow("save asm") << "pushButton_Save" << "text" << "Save ASM";
    QTest::newRow("save xex") << "pushButton_Compile" << "text" << "Save XEX";
    QTest::newRow("exit") << "pushButton_Exit" << "text" << "Exit";
}

void TestMainWindow::formTexts()
{
    QFETCH(QString, objectName);
    QFETCH(QString, property);
    QFETCH(QString, text);

    // findChild only searches descendants and never returns the window itself, so the "MainWindow"
    // row is matched by name first.
    const QObject *object = window->objectName() == objectName ? window.get() : window->findChild<QObject *>(objectName);
    QVERIFY(object);
    // The property is read by name through the meta-object system, which takes a Latin-1 C string.
    QCOMPARE(object->property(property.toLatin1().constData()).toString(), text);
}

void TestMainWindow::sizePolicies_data()
{
    QTest::addColumn<QSizePolicy::Policy>("horizontal");
    QTest::addColumn<QSizePolicy::Policy>("vertical");

    QTest::newRow("graphicsView") << QSizePolicy::Fixed << QSizePolicy::Fixed;
    QTest::newRow("frame_3") << QSizePolicy::Preferred << QSizePolicy::Preferred;
    // Set while the slider is still vertical: an explicit policy is not
    // turned round with the orientation.
    QTest::newRow("horizontalSlider") << QSizePolicy::Expanding << QSizePolicy::Fixed;
    QTest::newRow("pushButton_Load") << QSizePolicy::Expanding << QSizePolicy::MinimumExpanding;
    QTest::newRow("pushButton_Save") << QSizePolicy::MinimumExpanding << QSizePolicy::MinimumExpanding;
    QTest::newRow("pushButton_Compile") << QSizePolicy::MinimumExpanding << QSizePolicy::MinimumExpanding;
    QTest::newRow("pushButton_Exit") << QSizePolicy::MinimumExpanding << QSizePolicy::MinimumExpanding;
}

void TestMainWindow::sizePolicies()
{
    QFETCH(QSizePolicy::Policy, horizontal);
    QFETCH(QSizePolicy::Policy, vertical);

    const auto *widget = window->findChild<QWidget *>(QLatin1String(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(widget->sizePolicy().horizontalPolicy(), horizontal);
    QCOMPARE(widget->sizePolicy().verticalPolicy(), vertical);
}

void TestMainWindow::windowIsFixedAt512()
{
    QCOMPARE(window->size(), QSize(512, 512));
    // One request below and one above 512 both leave the size unchanged, because minimum and
    // maximum size are both 512 by 512.
    for (const QSize &asked : {QSize(300, 200), QSize(800, 900)}) {
        window->resize(asked);
        QCOMPARE(window->size(), QSize(512, 512));
    }
    QCOMPARE(window->minimumSize(), QSize(512, 512));
    QCOMPARE(window->maximumSize(), QSize(512, 512));
}

void TestMainWindow::previewViewIsExactly320By240()
{
    const auto *view = widgetNamed<QGraphicsView>(*window, "graphicsView");
    QCOMPARE(view->size(), QSize(320, 240));
    // With no frame and both scroll bars off, the viewport must cover the whole view; the 320 by
    // 240 scene rect then fills it without scrolling.
    QCOMPARE(view->viewport()->size(), QSize(320, 240));
    QCOMPARE(view->frameShape(), QFrame::NoFrame);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->scene()->sceneRect(), QRectF(0, 0, 320, 240));
}

void TestMainWindow::startState()
{
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    // Compares the pointers themselves: name walks the array, so only its first element equals
    // modeButtons[0], and only radioButton_1 may be checked.
    for (const char *name : modeButtons)
        QCOMPARE(widgetNamed<QRadioButton>(*window, name)->isChecked(), name == modeButtons[0]);

    const auto *slider = widgetNamed<QSlider>(*window, "horizontalSlider");
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 100);
    // The slider tests rely on these steps: Right from 50 gives 55, PageUp gives 70.
    QCOMPARE(slider->singleStep(), 5);
    QCOMPARE(slider->pageStep(), 20);
    QCOMPARE(slider->value(), 50);

    QVERIFY(widgetNamed<QPushButton>(*window, "pushButton_Load")->isEnabled());
    QVERIFY(!widgetNamed<QPushButton>(*window, "pushButton_Save")->isEnabled());
    QVERIFY(!widgetNamed<QPushButton>(*window, "pushButton_Compile")->isEnabled());
    QVERIFY(widgetNamed<QPushButton>(*window, "pushButton_Exit")->isEnabled());
}

void TestMainWindow::startsShowingTheTestPatternAtTheEnginesSaturation()
{
    // The slider's start value 50 reaches no slot while the form is built:
    // the engine keeps its own start saturation, 0.6.
    const auto engine = std::make_unique<Gr9Engine>();
    const QGraphicsPixmapItem *item = shownPreviewItem(*window);
    QVERIFY(item);
    QCOMPARE(item->pos(), QPointF(0, 0));
    // The expected pixels come from a fresh engine's own start saturation, not from the slider's
    // value.
    QCOMPARE(storedPixelsOf(item->pixmap().toImage()), expectedPreview(*engine, ModeOriginal));
    // Guards the check above: the preview at the engine's start saturation must differ from the
    // one at slider value 50, or a window applying 50 would pass too.
    QVERIFY(expectedPreview(*engine, ModeOriginal) != expectedPreview(*testPatternAt(50), ModeOriginal));
}

void TestMainWindow::applicationIcon()
{
    // The leading colon loads the image from the compiled Qt resources, not from disk.
    const QImage icon(QStringLiteral(":qtRastavel.png"));
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon.hasAlphaChannel());
}

void TestMainWindow::radioButtonShowsItsPreview_data()
{
    QTest::addColumn<bool>("photoLoaded");
    QTest::addColumn<int>("mode");

    // Two rows per mode: one on the start test pattern and one after loading the photo, tagged
    // like "radioButton_3, photo".
    for (int mode = ModeOriginal; mode <= ModeChroma; ++mode) {
        QTest::addRow("%s, test pattern", modeButtons[mode]) << false << mode;
        QTest::addRow("%s, photo", modeButtons[mode]) << true << mode;
    }
}

void TestMainWindow::radioButtonShowsItsPreview()
{
    QFETCH(bool, photoLoaded);
    QFETCH(int, mode);

    if (photoLoaded)
        QVERIFY(loadThroughDialog(*window, writeTestPhoto()));
    clickButton(*window, modeButtons[mode]);

    QVERIFY(widgetNamed<QRadioButton>(*window, modeButtons[mode])->isChecked());
    // 60 matches the engine's start saturation 0.6 noted above, since the slider is never moved in
    // this test.
    const auto engine = photoLoaded ? pictureAt(decodedTestPhotoPixels(), 60) : std::make_unique<Gr9Engine>();
    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*engine, mode));
    // Both save buttons follow the load: enabled only in the photo rows.
    QCOMPARE(widgetNamed<QPushButton>(*window, "pushButton_Save")->isEnabled(), photoLoaded);
    QCOMPARE(widgetNamed<QPushButton>(*window, "pushButton_Compile")->isEnabled(), photoLoaded);
}

void TestMainWindow::clickingTheCheckedButtonRedrawsTheSamePreview()
{
    clickButton(*window, modeButtons[ModeGreen]);
    // A nonzero key shows a preview is present; it is read here to tell a fresh pixmap from the
    // old one after the second click.
    const qint64 before = shownPreviewKey(*window);
    QVERIFY(before);

    // Clicking a checked auto-exclusive radio button leaves it checked, yet the preview must be
    // drawn anew: same pixels, a different key.
    clickButton(*window, modeButtons[ModeGreen]);

    QVERIFY(widgetNamed<QRadioButton>(*window, modeButtons[ModeGreen])->isChecked());
    QVERIFY(shownPreviewKey(*window) != before);
    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*std::make_unique<Gr9Engine>(), ModeGreen));
}

void TestMainWindow::sliderBeforeALoadRefillsTheTestPattern_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("value");

    QTest::newRow("right") << QList<int>{Qt::Key_Right} << 55;
    // Right then Left lands back on 50, whose preview differs from the engine's 0.6 start, so this
    // row fails unless every slider move is applied.
    QTest::newRow("right, left: not the start saturation") << QList<int>{Qt::Key_Right, Qt::Key_Left} << 50;
    QTest::newRow("page up") << QList<int>{Qt::Key_PageUp} << 70;
    // Page step 20 takes 50 to 30, then 10, then clamps at the minimum 0.
    QTest::newRow("page down three times stops at 0")
        << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown} << 0;
    // End jumps to the maximum 100, and the following Right cannot go past it.
    QTest::newRow("end, right stops at 100") << QList<int>{Qt::Key_End, Qt::Key_Right} << 100;
}

void TestMainWindow::sliderBeforeALoadRefillsTheTestPattern()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, value);

    // GTIA is picked first so the check also covers a mode other than the start one.
    clickButton(*window, modeButtons[ModeGtia]);
    auto *slider = widgetNamed<QSlider>(*window, "horizontalSlider");
    for (int key : keys)
        QTest::keyClick(slider, Qt::Key(key));

    QCOMPARE(slider->value(), value);
    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*testPatternAt(value), ModeGtia));
    // Moving the slider never loads a picture, so both save buttons stay disabled.
    QVERIFY(!widgetNamed<QPushButton>(*window, "pushButton_Save")->isEnabled());
    QVERIFY(!widgetNamed<QPushButton>(*window, "pushButton_Compile")->isEnabled());
}

void TestMainWindow::sliderAfterALoadConvertsThePictureAgain()
{
    QVERIFY(loadThroughDialog(*window, writeTestPhoto()));
    clickButton(*window, modeButtons[ModeOutput]);

    // One page step takes the slider from 50 to 70, the saturation the expected preview is built
    // with.
    QTest::keyClick(widgetNamed<QSlider>(*window, "horizontalSlider"), Qt::Key_PageUp);

    QCOMPARE(storedPixelsOf(shownPreview(*window)), expectedPreview(*pictureAt(decodedTestPhotoPixels(), 70), ModeOutput));
    QVERIFY(widgetNamed<QPushButton>(*window, "pushButton_Save")->isEnabled());
    QVERIFY(widgetNamed<QPushButton>(*window, "pushButton_Compile")->isEnabled());
}

void TestMainWindow::saveButtonsCannotBeClickedBeforeALoad()
{
    // The script records every dialog opened while it lives; seen() staying empty shows neither
    // disabled button opened one.
    DialogScript script;
    clickButton(*window, "pushButton_Save");
    clickButton(*window, "pushButton_Compile");
    QVERIFY(script.seen().isEmpty());
}

void TestMainWindow::exitClosesTheWindow()
{
    clickButton(*window, "pushButton_Exit");
    // Exit must hide the window; the object itself is still destroyed by cleanup().
    QVERIFY(!window->isVisible());
}

// QTEST_MAIN sets up the application object the widgets need; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
