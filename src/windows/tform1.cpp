#include "tform1.h"
#include "ui_form1.h"

#include "accessible.h"
#include "busynote.h"
#include "configuration.h"
#include "cp1251.h"
#include "cp1251linevalidator.h"
#include "errorhandler.h"
#include "fieldnote.h"
#include "fixedrowdelegate.h"
#include "focusstyle.h"
#include "fonts.h"
#include "ioerror.h"
#include "messageboxes.h"
#include "programicon.h"
#include "tform2.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QScreen>

#include <exception>

#include <utility>

namespace tavelin {
namespace {

constexpr int kClassBandRowHeight = 16;

std::string FieldBytes(const QString &text)
{
    if (auto bytes = Utf8ToCp1251(text.toStdString()))
        return std::move(*bytes);
    throw Error("Поле содержит знаки, которые нельзя записать в журнал результатов");
}

// The registration window as assistive technology reads it: out of reach (disabled) while a test
// window is open over it, so that a screen reader does not offer its fields to a pupil who is
// taking the test.
class AccessibleRegistrationWindow : public QAccessibleWidget {
public:
    explicit AccessibleRegistrationWindow(QWidget *window)
        : QAccessibleWidget(window, QAccessible::Window)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (static_cast<const TForm1 *>(widget())->testRunning()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }
};

QAccessibleInterface *MakeRegistrationWindowInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("tavelin::TForm1") && object != nullptr &&
        object->isWidgetType()) {
        return new AccessibleRegistrationWindow(static_cast<QWidget *>(object));
    }
    return nullptr;
}

// Tells assistive technology that the window went out of reach or came back.
void SayReachChanged(QWidget *window)
{
    QAccessible::State changed;
    changed.disabled = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(window, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

TForm1::TForm1(ProgramValues &values, ShellServices services, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::Form1>()), m_values(values),
      m_services(std::move(services))
{
    InstallAccessibleInterfaces();
    static const bool installed = [] {
        QAccessible::installFactory(MakeRegistrationWindowInterface);
        return true;
    }();
    (void)installed;
    UseVisibleFocus();
    m_ui->setupUi(this);
    UseDescribedPixelSizes(this);
    setWindowIcon(ProgramIcon());
    // A fixed single border: minimising, no maximising, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    // A refused character or paste is said by the field, and the field keeps its text.
    m_note = new FieldNote(this);
    for (QLineEdit *edit : {m_ui->Edit1, m_ui->Edit2}) {
        auto *validator = new Cp1251LineValidator(edit);
        edit->setValidator(validator);
        connect(edit, &QLineEdit::inputRejected, this,
                [this, edit, validator] { SayRefused(edit, *validator); });
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { ForgetRefusal(edit); });
        FocusHeardBeforeCaret(edit);
    }
    m_ui->ComboBox1->setItemDelegate(new FixedRowDelegate(kClassBandRowHeight, m_ui->ComboBox1));
    ChoiceHeard(m_ui->ComboBox1, QStringLiteral("не выбран"));

    connect(m_ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(m_ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    CentreOnScreen();
    FormCreate();
}

void TForm1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Before it is shown the window knows no frame and is centred by its client area; once
    // the window manager has framed it, it is centred again by its frame, once.
    if (!m_centredByFrame && isVisible() && frameGeometry() != geometry()) {
        m_centredByFrame = true;
        CentreOnScreen();
    }
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The registration window restored, or activated (a click on it, Alt+Tab, a task bar)
    // while a test runs: the test window comes back in front of it.
    if ((event->type() == QEvent::WindowStateChange && !isMinimized()) ||
        (event->type() == QEvent::ActivationChange && isActiveWindow())) {
        BringBackTest();
    }
}

void TForm1::BringBackTest()
{
    if (m_test == nullptr || !m_test->isVisible()) {
        return;
    }
    if (m_test->isMinimized()) {
        m_test->setWindowState((m_test->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    m_test->raise();
    m_test->activateWindow();
}

TForm1::~TForm1() = default;

void TForm1::CentreOnScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TForm1::SayRefused(QLineEdit *field, Cp1251LineValidator &validator)
{
    QString reason = validator.TakeRefusal();
    if (reason.isEmpty()) // the validator took the text: the box was full
        reason = QStringLiteral("Поле заполнено до конца: больше знаков не вводится.");
    m_note->Show(field, reason);
}

void TForm1::ForgetRefusal(QLineEdit *)
{
    m_note->Hide();
}

void TForm1::FormCreate()
{
    m_services.errors.Run(this, [this] {
        m_values.Random = m_services.makeRandom();
        BankFiles bank;
        ReadConfiguration(kConfigurationFile, m_values, bank);
        m_values.Test =
            std::make_unique<TTest>(FileSystemPath(bank.QuestionFile),
                                    FileSystemPath(bank.AnswerListFile), *m_values.Random);
    });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TForm1::FormClose()
{
    m_values.Test.reset();
}

void TForm1::Button1Click()
{
    // Name, third field, class band: the first one missing ends the press with the one message.
    if (m_ui->Edit1->text().isEmpty() || m_ui->Edit2->text().isEmpty() ||
        m_ui->ComboBox1->currentIndex() < 0) {
        m_services.boxes.Show(this, MessageKind::Error,
                              QStringLiteral("Необходимо заполнить все поля"));
        // The pupil goes on where something is missing, the first such field in tab order.
        QWidget *empty = m_ui->Edit1->text().isEmpty() ? m_ui->Edit1
                         : m_ui->ComboBox1->currentIndex() < 0
                             ? static_cast<QWidget *>(m_ui->ComboBox1)
                             : m_ui->Edit2;
        empty->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_services.errors.Run(this, [this] { RunTest(); });
}

void TForm1::RunTest()
{
    if (!m_values.Test)
        throw Error("Банк вопросов не загружен: начать тест нельзя");
    // A log that could not take the record is found out before the pupil spends the lesson.
    CheckResultsLog(FileSystemPath(m_values.ResultFile));
    TTest &test = *m_values.Test;
    // The per-answer log, where the teacher has switched it on, is asked the same; the answers'
    // times are read only then.
    const std::string answersLog = AnswersLogBeside(FileSystemPath(m_values.ResultFile));
    m_answersOn = AnswersLogSwitchedOn(answersLog);
    if (m_answersOn) {
        CheckAnswersLog(answersLog);
        (void)test.fingerprint();
    }
    test.SetAnswerClock(m_answersOn ? &m_services.clock : nullptr);
    test.BeginTest(m_ui->ComboBox1->currentIndex() + 1, m_values.QuestionCount);
    {
        // Destroyed when the test window closes, and also when its display ends in an error.
        auto form2 = std::make_unique<TForm2>(this, test, m_services.boxes, m_services.errors,
                                              FileSystemPathString(m_values.PictureFile),
                                              FileSystemPathString(m_values.AnimationFile));
        form2->StartTest(m_values.QuestionCount);
        m_test = form2.get();
        SayReachChanged(this);
        form2->exec();
    }
    SayReachChanged(this);
    m_values.LastScore = test.GetScore();
    test.EndTest();
    // The record is on disk before the score is shown: a room is often switched off at the end
    // of a lesson with score boxes still open. The pupil sees the score in any case, then what
    // became of the record.
    std::exception_ptr recordError;
    try {
        PrintResult();
    } catch (...) {
        recordError = std::current_exception();
    }
    std::exception_ptr answersError;
    if (m_answersOn) {
        try {
            PrintAnswers();
        } catch (...) {
            answersError = std::current_exception();
        }
    }
    m_services.boxes.Show(this, MessageKind::Information,
                          QStringLiteral("Ваш результат: ") + QString::number(m_values.LastScore));
    if (recordError && answersError)
        m_services.errors.Show(this, recordError);
    if (answersError)
        std::rethrow_exception(answersError);
    if (recordError)
        std::rethrow_exception(recordError);
}

void TForm1::Button2Click()
{
    close();
}

ResultRecord TForm1::CurrentEntry() const
{
    ResultRecord entry;
    entry.Name = FieldBytes(m_ui->Edit1->text());
    entry.ClassBand = FieldBytes(m_ui->ComboBox1->currentText());
    entry.ThirdField = FieldBytes(m_ui->Edit2->text());
    entry.QuestionCount = m_values.QuestionCount;
    entry.Score = m_values.LastScore;
    return entry;
}

void TForm1::PrintResult()
{
    m_lastRecord.reset();
    const ResultRecord entry = CurrentEntry();
    BusyNote busy(this, QStringLiteral("Журнал результатов занят другим компьютером, ждём..."));
    m_lastRecord = StampResultRecord(entry, m_services.clock);
    WriteStampedResultRecord(
        FileSystemPath(m_values.ResultFile), m_services.pendingResults, *m_lastRecord,
        [&busy] { busy.Wait(); }, m_services.resultsLogLockWait);
}

void TForm1::PrintAnswers()
{
    if (!m_lastRecord || !m_values.Test)
        return;
    const TTest &test = *m_values.Test;
    const std::string line = AnswersLogLine(*m_lastRecord, test.fingerprint(), test.asked());
    BusyNote busy(this, QStringLiteral("Файл ответов занят другим компьютером, ждём..."));
    WriteAnswersLine(
        AnswersLogBeside(FileSystemPath(m_values.ResultFile)),
        PendingAnswersBeside(m_services.pendingResults), line, [&busy] { busy.Wait(); },
        m_services.resultsLogLockWait);
}

} // namespace tavelin
