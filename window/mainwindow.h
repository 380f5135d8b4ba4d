#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

#include "gr9engine.h"

class QGraphicsScene;
class QImage;
class Ui_MainWindow;

// The program's one window: shows a preview of the picture the engine holds,
// follows the preview buttons and the saturation slider, loads the picture
// to convert and saves the result as a listing or an Atari executable.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private slots:
    void on_pushButton_Exit_clicked();
    void on_pushButton_Load_clicked();
    void on_pushButton_Save_clicked();
    void on_pushButton_Compile_clicked();
    void on_radioButton_1_clicked();
    void on_radioButton_2_clicked();
    void on_radioButton_3_clicked();
    void on_radioButton_4_clicked();
    void on_radioButton_5_clicked();
    void on_radioButton_6_clicked();
    void on_radioButton_7_clicked();
    void on_horizontalSlider_valueChanged(int value);

private:
    void showPreview();
    void updatePreview();

    Gr9Engine *engine;
    QImage *image;
    QGraphicsScene *scene;
    quint8 previewMode;
    bool pictureLoaded;
    QRgb pixels[Gr9Engine::PixelCount];
    Ui_MainWindow *ui;
};

#endif
