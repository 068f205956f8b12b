#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class QPushButton;

namespace Ui {
class Form2;
}

namespace tavelin {

class ErrorHandler;
class ListBox;
class MessageBoxes;
class PictureBox;
class TGifImage;
class TTest;
class TextLabel;

// The test window: one test, taken question by question. The question stands in large type
// over the background picture with the animation in its top-left corner; the answer list runs
// in four columns below; the pupil confirms an entry with OK, Enter or a double-click.
//
// The creator makes a fresh window for each test, calls StartTest, shows it with exec() and
// reads the score from the engine afterwards. The window holds no question data: it counts
// answers. Every event handler runs inside the default error handler.
// Fixed names: the class, its controls, StartTest and the handlers (FormCreate, FormPaint, ...).
class TForm2 : public QDialog {
    Q_OBJECT

public:
    TForm2(QWidget *owner, TTest &test, MessageBoxes &boxes, ErrorHandler &errors,
           QString pictureFile, QString animationFile);
    ~TForm2() override;

    // Sets the question count of the test and shows its first question.
    void StartTest(std::int32_t questionCount);

    std::int32_t questionsInTest() const { return QuestionsInTest; }
    std::int32_t answersGiven() const { return AnswersGiven; }

    // The controls, under the names of the window description.
    ListBox *listBox1() const;
    QPushButton *button1() const;
    TextLabel *label1() const;
    QWidget *animate1() const;
    PictureBox *image1() const;
    TGifImage *gifView() const { return GifView; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void Button1Click();
    void FormPaint();
    bool FormClose();
    // Puts the question on the label and tells assistive technology where the pupil is.
    void ShowQuestion(const QString &question);

    // Whether the client area is the one the one-time layout is to see (see tform2.cpp).
    bool ClientAreaSettled();
    void RestartSettling();
    // Takes back the offer to be maximised that the window is shown with (see the constructor).
    void WithdrawMaximising();

    std::unique_ptr<Ui::Form2> m_ui;
    // Fixed names: Test, PictureFile, AnimationFile, QuestionsInTest, AnswersGiven, GifView.
    TTest &Test;
    MessageBoxes &m_boxes;
    ErrorHandler &m_errors;
    QString PictureFile;
    QString AnimationFile;

    std::int32_t QuestionsInTest = 0;
    std::int32_t AnswersGiven = 0;
    TGifImage *GifView = nullptr; // owned by the window as its child

    QSize m_maximisedSize;    // the size the window was shown with, maximised
    bool m_sizeFixed = false; // the window manager has un-maximised it once

    // The wait of the one-time layout for the window manager's maximised size.
    QElapsedTimer m_layoutWait; // from the first paint
    QTimer m_settleTimer;       // fires once the area has kept still for a while
    bool m_settled = false;
};

} // namespace tavelin
