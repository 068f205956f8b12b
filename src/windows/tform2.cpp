#include "tform2.h"

#include "ui_form2.h"

#include "accessible.h"
#include "errorhandler.h"
#include "focusstyle.h"
#include "fonts.h"
#include "listbox.h"
#include "messageboxes.h"
#include "picturebox.h"
#include "pictureerror.h"
#include "programicon.h"
#include "text.h"
#include "textlabel.h"
#include "tgifimage.h"
#include "ttest.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tavelin {

namespace {

// How long the area must keep still before the layout takes it, and the longest wait.
constexpr int kQuietMilliseconds = 250;
constexpr int kLongestWaitMilliseconds = 2000;

constexpr Qt::WindowFlags kFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                   Qt::WindowCloseButtonHint;

// The test window as assistive technology reads it: a dialog, modal while its test runs, whose
// size the pupil cannot change (it is maximised, or held at the size it was shown with).
class AccessibleTestWindow : public QAccessibleWidget {
public:
    explicit AccessibleTestWindow(QWidget *window) : QAccessibleWidget(window, QAccessible::Dialog)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = widget()->isModal();
        state.sizeable = false;
        return state;
    }
};

QAccessibleInterface *MakeTestWindowInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("tavelin::TForm2") && object != nullptr &&
        object->isWidgetType()) {
        return new AccessibleTestWindow(static_cast<QWidget *>(object));
    }
    return nullptr;
}

} // namespace

TForm2::TForm2(QWidget *owner, TTest &test, MessageBoxes &boxes, ErrorHandler &errors,
               QString pictureFile, QString animationFile)
    : QDialog(owner), m_ui(std::make_unique<Ui::Form2>()), Test(test), m_boxes(boxes),
      m_errors(errors), PictureFile(std::move(pictureFile)), AnimationFile(std::move(animationFile))
{
    InstallAccessibleInterfaces();
    static const bool installed = [] {
        QAccessible::installFactory(MakeTestWindowInterface);
        return true;
    }();
    (void)installed;
    UseVisibleFocus();
    m_ui->setupUi(this);
    UseDescribedPixelSizes(this);
    setWindowIcon(ProgramIcon());
    // A dialog of its owner: the window manager keeps it above the registration window and
    // minimises and restores the two together. A single border without a maximise button; the
    // window is shown maximised all the same. Some window managers (xfwm4) maximise only a
    // window that offers maximising, and would keep a window that asks for the whole free area
    // at that size under its title bar: the offer stands until the layout has seen the
    // maximised client area, and is withdrawn then (WithdrawMaximising).
    setWindowFlags(kFlags | Qt::WindowMaximizeButtonHint);
    // Start at the screen's free area, then maximise: the one-time layout of the first paint
    // must see the maximised size also where no window manager maximises the window before it
    // is drawn.
    if (const QScreen *screen = this->screen()) {
        setGeometry(screen->availableGeometry());
    }
    setWindowState(Qt::WindowMaximized);
    setSizeGripEnabled(false);
    m_ui->ListBox1->setFocus();
    // Names for a screen reader; the question label is read by its text, the button by its
    // caption.
    m_ui->ListBox1->setAccessibleName(QStringLiteral("Ответы"));
    m_ui->Image1->setAccessibleName(QStringLiteral("Фоновый рисунок"));
    // The question is what the answers answer: read with the list, not as a loose text of the
    // window each time a screen reader names the window.
    m_ui->Label1->setLabelFor(m_ui->ListBox1);
    // Only Enter without Shift, Ctrl or Alt answers, also when the button has the focus.
    m_ui->Button1->installEventFilter(this);

    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] {
        m_settled = true;
        update();
    });

    connect(m_ui->Button1, &QPushButton::clicked, this,
            [this] { m_errors.Run(this, [this] { Button1Click(); }); });
    connect(m_ui->Label1, &TextLabel::doubleClicked, this,
            [this] { m_errors.Run(this, [this] { Button1Click(); }); });
    connect(m_ui->ListBox1, &ListBox::listDoubleClicked, this,
            [this] { m_errors.Run(this, [this] { Button1Click(); }); });

    // An error here is shown, and the window is made all the same.
    m_errors.Run(this, [this] { FormCreate(); });
}

TForm2::~TForm2() = default;

ListBox *TForm2::listBox1() const
{
    return m_ui->ListBox1;
}
QPushButton *TForm2::button1() const
{
    return m_ui->Button1;
}
TextLabel *TForm2::label1() const
{
    return m_ui->Label1;
}
QWidget *TForm2::animate1() const
{
    return m_ui->Animate1;
}
PictureBox *TForm2::image1() const
{
    return m_ui->Image1;
}

void TForm2::FormCreate()
{
    Test.FillAnswerList(*m_ui->ListBox1);
    GifView = new TGifImage(this);
    GifView->setAccessibleName(QStringLiteral("Анимация"));
    // Drawn over the picture and the question, under the list and the button.
    GifView->stackUnder(m_ui->ListBox1);
    GifView->show();
    GifView->SetAutoSize(AutoSize::On);
    GifView->SetAnimating(Animation::Off);
}

void TForm2::StartTest(std::int32_t questionCount)
{
    QuestionsInTest = questionCount;
    AnswersGiven = 0;
    ShowQuestion(FromCp1251(Test.NextQuestion()));
}

void TForm2::ShowQuestion(const QString &question)
{
    m_ui->Label1->setText(question);
    // A sighted pupil sees how far the test has come; a screen reader says it with the
    // question. The answer list carries both as its description, which a screen reader reads
    // as the focus comes to the list: when the window opens, and after each answer, when the
    // focus goes back to the list and the list is presented anew (once per question).
    const QString place =
        QStringLiteral("Вопрос %1 из %2").arg(AnswersGiven + 1).arg(QuestionsInTest);
    m_ui->Label1->setAccessibleDescription(place);
    ListBox &list = *m_ui->ListBox1;
    list.setAccessibleDescription(place + QStringLiteral(". ") + WithoutMnemonics(question));
    if (AnswersGiven == 0) {
        return;
    }
    if (list.hasFocus()) {
        list.PresentAgain();
    } else {
        list.setFocus(Qt::OtherFocusReason);
    }
}

void TForm2::Button1Click()
{
    const int selected = m_ui->ListBox1->ItemIndex();
    if (selected == -1) {
        m_boxes.Show(this, MessageKind::Error, QStringLiteral("Ответ не выбран"));
    } else {
        Test.CheckAnswer(selected + 1);
        ++AnswersGiven;
        if (AnswersGiven < QuestionsInTest) {
            ShowQuestion(FromCp1251(Test.NextQuestion()));
        }
    }
    if (AnswersGiven < QuestionsInTest) {
        return;
    }
    m_boxes.Show(this, MessageKind::Information, QStringLiteral("Тест окончен"));
    if (GifView != nullptr) {
        GifView->SetAnimating(Animation::Off);
    }
    close();
}

namespace {

constexpr const char *kBackgroundPicture = "Фоновый рисунок (строка 6 файла tavelin.ini)";
constexpr const char *kAnimation = "Анимация (строка 5 файла tavelin.ini)";

// Loads a picture; a picture that will not load is named in the error, with which one it is and
// where it is set, since the reason alone ("the data ends early") says neither.
template<class Load> void LoadNamed(Load &&load, const char *which, const QString &path)
{
    try {
        load();
    } catch (const PictureError &error) {
        throw PictureError(std::string(error.what()) + "\n" + which + ": " +
                           QFileInfo(path).absoluteFilePath().toStdString());
    }
}

} // namespace

void TForm2::FormPaint()
{
    // The left of Animate1 is the once-only flag of the layout. It is set first, so that a
    // paint during this step, or after it failed, finds the layout done.
    if (m_ui->Animate1->x() != 0) {
        return;
    }
    m_ui->Animate1->move(10, 10);

    const int W = width();
    const int H = height();
    const int A = m_ui->Animate1->width();
    const int Bw = m_ui->Button1->width();
    const int Bh = m_ui->Button1->height();

    if (GifView != nullptr) {
        GifView->move(10, 10);
    }
    m_ui->Label1->setGeometry(A + 20, 10, W - A - 30, 200);
    m_ui->Button1->move((W - Bw) / 2, H - 10 - Bh);
    ListBox &list = *m_ui->ListBox1;
    list.setGeometry(10, list.y(), W - 20, H - 40 - m_ui->Label1->height() - Bh);
    list.move(10, H - 20 - Bh - list.height());

    LoadNamed([&] { m_ui->Image1->LoadFromFile(PictureFile); }, kBackgroundPicture, PictureFile);
    m_ui->Image1->setGeometry(10, 10, list.width(), list.y() - 11);

    if (GifView != nullptr) {
        LoadNamed([&] { GifView->LoadFromFile(AnimationFile); }, kAnimation, AnimationFile);
        GifView->SetAnimating(Animation::On);
    }
}

bool TForm2::FormClose()
{
    if (AnswersGiven >= QuestionsInTest) {
        return true;
    }
    return m_boxes.Show(this, MessageKind::Confirmation, QStringLiteral("Закончить тест?"),
                        MessageButtons::OkCancel) == MessageAnswer::Ok;
}

// The one-time layout of the first paint takes the client area as it is then. A window shown
// maximised gets its final size from the window manager, which may frame and maximise it only
// after the first paint: a layout at that paint would reach past the bottom of the window. So
// the layout of a maximised window waits until the window manager has framed it to the size of
// the screen's free area, or else until the area has kept still for kQuietMilliseconds (no
// window manager, or one that maximises without a frame), and never longer than
// kLongestWaitMilliseconds. Windows not maximised are laid out at their first paint.
bool TForm2::ClientAreaSettled()
{
    if (m_settled || !windowState().testFlag(Qt::WindowMaximized)) {
        return true;
    }
    const QScreen *screen = this->screen();
    const QRect frame = frameGeometry();
    if (frame != geometry() && screen != nullptr &&
        frame.size() == screen->availableGeometry().size()) {
        m_settled = true;
        m_settleTimer.stop();
        return true;
    }
    if (!m_layoutWait.isValid()) {
        m_layoutWait.start();
        RestartSettling();
    }
    return false;
}

void TForm2::RestartSettling()
{
    if (m_settled || !m_layoutWait.isValid()) {
        return;
    }
    const qint64 left = kLongestWaitMilliseconds - m_layoutWait.elapsed();
    m_settleTimer.start(static_cast<int>(std::clamp<qint64>(left, 0, kQuietMilliseconds)));
}

void TForm2::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (m_ui->Animate1->x() == 0 && !ClientAreaSettled()) {
        return; // a paint comes again once the area has settled
    }
    // No modal box may run inside a paint: an error of the layout step is shown right after.
    m_errors.RunShowingLater(this, [this] { FormPaint(); });
    WithdrawMaximising();
}

void TForm2::WithdrawMaximising()
{
    if (!windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) {
        return;
    }
    // Told to the window system alone: a widget given new flags would be hidden and made anew.
    overrideWindowFlags(kFlags);
    if (QWindow *window = windowHandle()) {
        window->setFlags(kFlags);
    }
}

void TForm2::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    RestartSettling();
}

void TForm2::closeEvent(QCloseEvent *event)
{
    bool allowed = false;
    m_errors.Run(this, [&] { allowed = FormClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // Escape would end the dialog without asking; this window has no Cancel button, and the
    // test ends only by its answers or by a confirmed close.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    // The focused button would take Enter with any modifier; the default button answers only
    // plain Enter, wherever the focus is.
    if (watched == m_ui->Button1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    RestartSettling();
    if (m_sizeFixed) {
        // Where the platform does not keep to the fixed size, the window goes back to it.
        if (size() != m_maximisedSize) {
            resize(m_maximisedSize);
        }
        return;
    }
    if (isVisible() && windowState().testFlag(Qt::WindowMaximized)) {
        m_maximisedSize = size();
    }
}

void TForm2::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_sizeFixed || !m_maximisedSize.isValid()) {
        return;
    }
    // The border is single: a window manager that un-maximises the window leaves it at the
    // size it was shown with, and nobody can resize it.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    if (change->oldState().testFlag(Qt::WindowMaximized) &&
        !windowState().testFlag(Qt::WindowMaximized)) {
        m_sizeFixed = true;
        setFixedSize(m_maximisedSize);
    }
}

} // namespace tavelin
