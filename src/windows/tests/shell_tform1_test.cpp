#include "accessibleevents.h"
#include "bankfixture.h"
#include "cp1251linevalidator.h"
#include "errorhandler.h"
#include "fakemessageboxes.h"
#include "focusmark.h"
#include "fonts.h"
#include "programvalues.h"
#include "scriptedclock.h"
#include "scriptedrandom.h"
#include "tempdir.h"
#include "tform1.h"

#include <filesystem>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace tavelin;
using tavelin::testsupport::AccessibleEvents;
using tavelin::testsupport::BankFixture;
using tavelin::testsupport::FakeMessageBoxes;
using tavelin::testsupport::ScriptedClock;
using tavelin::testsupport::ScriptedRandom;
using tavelin::testsupport::ShownBox;
using tavelin::testsupport::TempDir;

namespace {

const QString kFillAll = QStringLiteral("Необходимо заполнить все поля");
const QString kTestOver = QStringLiteral("Тест окончен");
constexpr std::time_t kTestTime = 1700006399; // 2023-11-14 23:59:59 UTC
const QByteArray kDashes = QByteArray(46, '-') + "\r\n";

// A 1 x 1 GIF, the smallest whole one.
const QByteArray kTinyGif =
    QByteArray::fromHex("47494638396101000100800000000000ffffff21f9040100000000"
                        "2c00000000010001000002024401003b");

// Types text key by key, as a keyboard with any layout would.
void Type(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, length),
                            Qt::NoModifier);
        i += length - 1;
    }
}

QString FromWin1251(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder(bytes);
}

QByteArray Ini(const QByteArray &count, const QByteArray &log = "results.txt")
{
    return "questions.txt\r\nanswers.txt\r\n" + log + "\r\n" + count +
           "\r\nanimation.gif\r\npicture.bmp\r\n";
}

// The answer number the engine expects for the question on screen.
int RightAnswer(const TTest &test)
{
    const int tier = test.tier();
    const int position = test.drawOrder(tier)[static_cast<std::size_t>(test.tierAsked(tier) - 1)];
    return test.poolAnswer(TTest::PoolForTier(test.classLevel(), tier), position);
}

// What the driver saw of one test window.
struct Seen {
    bool window = false;
    int classLevel = 0;
    int length = 0;
    std::vector<int> tiers;
    // The registration window as assistive technology read it while the test window was open.
    bool registrationOutOfReach = false;
};

// A working folder with a bank of 12 questions in every section (question q has answer
// q % 7 + 1), an answer list of seven entries, the two pictures, an empty results log and the
// configuration file; the registration window started there with fake boxes, a scripted clock
// and scripted draws.
class Shell {
public:
    explicit Shell(const QByteArray &ini = Ini("5"), bool withLog = true)
    {
        dir.Write("questions.txt", BankFixture::Numbered({12, 12, 12, 12, 12, 12}).QuestionFile());
        dir.Write("answers.txt",
                  BankFixture::AnswerListFile({"A1", "A2", "A3", "A4", "A5", "A6", "A7"}));
        dir.Write("animation.gif", kTinyGif.toStdString());
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.save(QString::fromStdString(dir.File("picture.bmp")), "BMP");
        if (withLog)
            dir.Write("results.txt", "");
        if (!ini.isNull())
            dir.Write("tavelin.ini", ini.toStdString());
    }
    ~Shell() { QDir::setCurrent(QDir::tempPath()); }

    void Start()
    {
        QDir::setCurrent(QString::fromStdString(dir.path()));
        ShellServices services{boxes, errors, clock, [this] {
                                   auto source = std::make_unique<ScriptedRandom>();
                                   random = source.get();
                                   return source;
                               }};
        services.pendingResults = Pending();
        services.resultsLogLockWait = lockWait;
        form = std::make_unique<TForm1>(values, std::move(services));
    }

    template<class T> T *Control(const char *name) const
    {
        return form->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *Edit1() const { return Control<QLineEdit>("Edit1"); }
    QLineEdit *Edit2() const { return Control<QLineEdit>("Edit2"); }
    QComboBox *ComboBox1() const { return Control<QComboBox>("ComboBox1"); }
    QPushButton *Button1() const { return Control<QPushButton>("Button1"); }

    void Fill(const QString &name, int classIndex, const QString &third)
    {
        Type(Edit1(), name);
        ComboBox1()->setCurrentIndex(classIndex);
        Type(Edit2(), third);
    }

    // Presses "Начать" and, in the test window it opens, answers by `plan` (true: the right
    // answer). A plan shorter than the test ends with the close box and OK to the confirmation.
    Seen Press(const std::vector<bool> &plan)
    {
        Seen seen;
        QTimer driver;
        driver.setSingleShot(true);
        QObject::connect(&driver, &QTimer::timeout, [&] { TakeTest(plan, seen); });
        driver.start(0);
        // Should the window not close, this ends its display rather than the test run.
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->hide();
        });
        failsafe.start(10000);
        QTest::mouseClick(Button1(), Qt::LeftButton);
        return seen;
    }

    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const ShownBox &box : boxes.shown())
            texts.push_back(box.text);
        return texts;
    }
    QByteArray Log() const { return QByteArray::fromStdString(dir.Read("results.txt")); }
    // The user's data folder, inside the working folder for the test.
    std::string Pending() const { return dir.File("data/tavelin/pending-results.log"); }
    QByteArray PendingRecords() const
    {
        return QFile::exists(QString::fromStdString(Pending()))
                   ? QByteArray::fromStdString(dir.Read("data/tavelin/pending-results.log"))
                   : QByteArray("(none)");
    }
    // A file of the working folder as the errors name it.
    static QString Where(const QString &name) { return QDir::currentPath() + '/' + name; }

    TempDir dir;
    FakeMessageBoxes boxes;
    ErrorHandler errors{boxes, QStringLiteral("tavelin")};
    ScriptedClock clock{kTestTime};
    ProgramValues values;
    ScriptedRandom *random = nullptr;
    std::chrono::milliseconds lockWait = TextAppender::kDefaultLockWait;
    std::unique_ptr<TForm1> form;

private:
    void TakeTest(const std::vector<bool> &plan, Seen &seen)
    {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            return;
        seen.window = true;
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(form.get()))
            seen.registrationOutOfReach = face->state().disabled && !face->state().focusable;
        const TTest &test = *values.Test;
        seen.classLevel = test.classLevel();
        seen.length = test.testLength();
        auto *list = window->findChild<QListWidget *>(QStringLiteral("ListBox1"));
        auto *ok = window->findChild<QPushButton *>(QStringLiteral("Button1"));
        if (!list || !ok)
            return;
        for (const bool right : plan) {
            const int answer = RightAnswer(test);
            seen.tiers.push_back(test.tier());
            list->setCurrentRow(right ? answer - 1 : answer % list->count());
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        if (static_cast<int>(plan.size()) < test.testLength()) {
            boxes.Queue({MessageAnswer::Ok});
            window->close();
        }
    }
};

// The record PrintResult writes for the scripted clock, in Unicode.
QString Record(const QString &name, const QString &band, const QString &third, int count, int score)
{
    return QStringLiteral("Дата  : 11/14/23\r\nВремя : 23:59:59\r\n") + QStringLiteral("Ф.И.О.: ") +
           name + QStringLiteral("\r\nКласс : ") + band + QStringLiteral("\r\nЮГП   : ") + third +
           QStringLiteral("\r\nКоличество вопросов: %1\r\nРезультат          : %2\r\n")
               .arg(count)
               .arg(score) +
           QString::fromLatin1(kDashes);
}

} // namespace

class TForm1Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void windowDescription();
    void controls_data();
    void controls();
    void classBandRows();
    void enterAndEscapePressNothing();

    void fieldChecks_data();
    void fieldChecks();
    void editBoxesRefuse_data();
    void editBoxesRefuse();
    void accessibleControls_data();
    void accessibleControls();
    void refusalIsSaid_data();
    void refusalIsSaid();
    void classBandIsHeard();
    void focusIsPlainToSee_data();
    void focusIsPlainToSee();
    void tabToAFieldIsToldFirst();

    void classBands_data();
    void classBands();
    void scoreOfAWholeTest();
    void testEndedEarly();
    void twoTestsInARow();
    void keyboardOnly();
    void testWindowUnderAWindowManager();

    void startWithout_data();
    void startWithout();
    void startWithFilesThatHoldLess_data();
    void startWithFilesThatHoldLess();
    void unservableQuestionCount_data();
    void unservableQuestionCount();
    void closingReleasesTheBank();

    void logFixtures_data();
    void logFixtures();
    void missingLog();
    void logCheckedAtStart_data();
    void logCheckedAtStart();
    void recordWrittenBeforeTheScore();
    void fullDisk();
    void logLostDuringATest_data();
    void logLostDuringATest();
    void pendingFileOfTheUser();
    void busyLog();

    void answersLogLine();
    void answersLogOfATestClosedEarly();
    void answersLogCheckedAtStart();
    void answersLogLostDuringATest();
};

void TForm1Test::initTestCase()
{
    // Should a window be made without the fixture's pending file, nothing reaches the user's.
    ::setenv("XDG_DATA_HOME", "/nonexistent/tavelin-tests", 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::setlocale(LC_TIME, "C");
    InstallFontSubstitutes();
    QApplication::setQuitOnLastWindowClosed(false);
}

void TForm1Test::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QWidgetList left = QApplication::topLevelWidgets();
    QVERIFY2(left.isEmpty(),
             qPrintable(QStringLiteral("%1 top-level windows left, the first %2")
                            .arg(left.size())
                            .arg(left.isEmpty() ? QString() : left.first()->objectName())));
}

void TForm1Test::windowDescription()
{
    Shell shell;
    shell.Start();
    TForm1 &form = *shell.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tavelin"));
    QCOMPARE(form.size(), QSize(312, 213));
    QCOMPARE(form.minimumSize(), QSize(312, 213));
    QCOMPARE(form.maximumSize(), QSize(312, 213));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(form.font().pixelSize(), 11);
    QVERIFY(!form.windowIcon().isNull());
    QVERIFY(form.windowIcon().availableSizes().contains(QSize(32, 32)));

    // Tab order: the name, the class band, the third field, then the two buttons.
    const QStringList expected{"Edit1", "ComboBox1", "Edit2", "Button1", "Button2", "Edit1"};
    QStringList chain;
    QWidget *widget = shell.Edit1();
    for (int i = 0; i < expected.size(); ++i) {
        chain << widget->objectName();
        do {
            widget = widget->nextInFocusChain();
        } while (widget->focusPolicy() == Qt::NoFocus || !widget->isWidgetType() ||
                 widget->objectName().isEmpty() || widget == &form);
    }
    QCOMPARE(chain, expected);

    QComboBox *combo = shell.ComboBox1();
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("6-7"));
    QCOMPARE(combo->itemText(1), QStringLiteral("8-9"));
    QCOMPARE(combo->itemText(2), QStringLiteral("10-11"));
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(!combo->isEditable());
    QVERIFY(shell.Edit1()->text().isEmpty());
    QVERIFY(shell.Edit2()->text().isEmpty());
    for (const char *name : {"Button1", "Button2"}) {
        auto *button = shell.Control<QPushButton>(name);
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void TForm1Test::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label1") << "Label1" << QRect(10, 30, 45, 13) << "Ф.И.О.:";
    QTest::newRow("Label2") << "Label2" << QRect(10, 65, 45, 13) << "Класс:";
    QTest::newRow("Label3") << "Label3" << QRect(10, 100, 45, 13) << "ЮГП:";
    QTest::newRow("Edit1") << "Edit1" << QRect(61, 25, 240, 21) << "";
    QTest::newRow("ComboBox1") << "ComboBox1" << QRect(61, 60, 240, 22) << "";
    QTest::newRow("Edit2") << "Edit2" << QRect(61, 95, 240, 21) << "";
    QTest::newRow("Button1") << "Button1" << QRect(74, 155, 75, 25) << "Начать";
    QTest::newRow("Button2") << "Button2" << QRect(164, 155, 75, 25) << "Выход";
}

void TForm1Test::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    Shell shell;
    shell.Start();
    auto *control = shell.form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font(), shell.form->font());
    if (auto *label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->alignment().testFlag(Qt::AlignRight));
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
        QCOMPARE(button->text(), text);
    }
}

void TForm1Test::classBandRows()
{
    Shell shell;
    shell.Start();
    QComboBox *combo = shell.ComboBox1();
    QStyleOptionViewItem option;
    option.initFrom(combo);
    for (int row = 0; row < combo->count(); ++row)
        QCOMPARE(combo->itemDelegate()->sizeHint(option, combo->model()->index(row, 0)).height(),
                 16);
}

void TForm1Test::enterAndEscapePressNothing()
{
    Shell shell;
    shell.Start();
    shell.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.form.get()));
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("1"));
    for (QWidget *focus :
         {static_cast<QWidget *>(shell.Edit1()), shell.Control<QWidget>("Button2")}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        QTest::keyClick(focus, Qt::Key_Enter);
        QTest::keyClick(focus, Qt::Key_Escape);
    }
    QVERIFY(shell.boxes.shown().empty());
    QVERIFY(shell.form->isVisible());
    QVERIFY(shell.values.Test);
    shell.form->close();
}

void TForm1Test::fieldChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("classIndex");
    QTest::addColumn<QString>("third");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("focusAfter"); // the first empty field, in tab order
    QTest::newRow("all empty") << "" << -1 << "" << false << "Edit1";
    QTest::newRow("name only") << "Иванов" << -1 << "" << false << "ComboBox1";
    QTest::newRow("no class band") << "Иванов" << -1 << "7А" << false << "ComboBox1";
    QTest::newRow("no third field") << "Иванов" << 1 << "" << false << "Edit2";
    QTest::newRow("no name") << "" << 1 << "7А" << false << "Edit1";
    QTest::newRow("blanks count as filled in") << "   " << 0 << " " << true << "Button1";
}

void TForm1Test::fieldChecks()
{
    QFETCH(QString, name);
    QFETCH(int, classIndex);
    QFETCH(QString, third);
    QFETCH(bool, starts);
    QFETCH(QString, focusAfter);
    Shell shell;
    shell.Start();
    shell.Fill(name, classIndex, third);
    shell.Button1()->setFocus();
    const Seen seen = shell.Press({true, true, true, true, true});
    QCOMPARE(seen.window, starts);
    // After the box the pupil goes on where something is missing.
    QCOMPARE(shell.form->focusWidget()->objectName(), focusAfter);
    if (!starts) {
        QCOMPARE(shell.Texts(), std::vector<QString>{kFillAll});
        QCOMPARE(shell.boxes.shown()[0].kind, MessageKind::Error);
        QCOMPARE(shell.Log(), QByteArray());
        QVERIFY(!shell.values.Test->testRunning());
    } else {
        QCOMPARE(shell.Texts(), (std::vector<QString>{kTestOver, "Ваш результат: 5"}));
        QCOMPARE(FromWin1251(shell.Log()), Record(name, "6-7", third, 5, 5));
    }
    // Nothing is cleared.
    QCOMPARE(shell.Edit1()->text(), name);
    QCOMPARE(shell.Edit2()->text(), third);
    QCOMPARE(shell.ComboBox1()->currentIndex(), classIndex);
}

void TForm1Test::editBoxesRefuse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("cyrillic, blanks and signs") << "  Ёлкин-Палкин №1 «А» €" << true;
    QTest::newRow("line feed") << "a\nb" << false;
    QTest::newRow("carriage return") << "a\rb" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("ctrl-z") << "a\x1A" << false;
    QTest::newRow("delete") << "a\x7F" << false;
    QTest::newRow("C1 control") << QString(QChar(0x98)) << false;
    QTest::newRow("line separator") << QString(QChar(0x2028)) << false;
    QTest::newRow("not in the code page") << "Ünal" << false;
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << false;
}

void TForm1Test::editBoxesRefuse()
{
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    QCOMPARE(Cp1251LineValidator::IsAcceptable(text), acceptable);

    // A paste or a typed run of the text into either box: what is refused never arrives.
    Shell shell;
    shell.Start();
    for (QLineEdit *edit : {shell.Edit1(), shell.Edit2()}) {
        edit->insert(text);
        QCOMPARE(edit->text(), acceptable ? text : QString());
    }
}

// What a screen reader hears of each control: its role and its name, in the window's language.
void TForm1Test::accessibleControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("labelledBy");
    QTest::addColumn<QString>("description");
    QTest::newRow("window") << "" << int(QAccessible::Window) << "Tavelin"
                            << ""
                            << "";
    QTest::newRow("Edit1") << "Edit1" << int(QAccessible::EditableText) << "Ф.И.О.:"
                           << "Ф.И.О.:"
                           << "";
    // No band chosen yet, and a screen reader says so.
    QTest::newRow("ComboBox1") << "ComboBox1" << int(QAccessible::ComboBox) << "Класс:"
                               << "Класс:"
                               << "не выбран";
    QTest::newRow("Edit2") << "Edit2" << int(QAccessible::EditableText) << "ЮГП:"
                           << "ЮГП:"
                           << "";
    QTest::newRow("Button1") << "Button1" << int(QAccessible::Button) << "Начать"
                             << ""
                             << "";
    QTest::newRow("Button2") << "Button2" << int(QAccessible::Button) << "Выход"
                             << ""
                             << "";
    QTest::newRow("Label3") << "Label3" << int(QAccessible::StaticText) << "ЮГП:"
                            << ""
                            << "";
}

void TForm1Test::accessibleControls()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, accessibleName);
    QFETCH(QString, labelledBy);
    QFETCH(QString, description);
    Shell shell;
    shell.Start();
    QWidget *control = name.isEmpty() ? shell.form.get() : shell.form->findChild<QWidget *>(name);
    QVERIFY(control);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    QVERIFY(face);
    QCOMPARE(int(face->role()), role);
    QCOMPARE(face->text(QAccessible::Name), accessibleName);
    QStringList labels;
    for (const auto &[label, relation] : face->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    QCOMPARE(labels, labelledBy.isEmpty() ? QStringList() : QStringList{labelledBy});
    QCOMPARE(face->text(QAccessible::Description), description);
}

// The chosen band is the combo box's description, read as the focus comes to it; a band chosen
// with the focus on the box is told as the focused entry of its list, which a screen reader
// speaks (Qt tells only of a new name, which screen readers drop for a combo box).
void TForm1Test::classBandIsHeard()
{
    Shell shell;
    shell.Start();
    shell.form->show();
    shell.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.form.get()));
    QComboBox *box = shell.ComboBox1();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
    AccessibleEvents events;
    box->setCurrentIndex(2); // without the focus: described, not told
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("10-11"));
    QCOMPARE(events.Count(box->view(), QAccessible::Focus), 0);
    QTest::keyClick(shell.Edit1(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(face->text(QAccessible::Description), QStringLiteral("8-9"));
    QCOMPARE(events.Count(box->view(), QAccessible::Focus, 1), 1);
    QAccessibleEvent told(box->view(), QAccessible::Focus);
    told.setChild(1);
    QCOMPARE(told.accessibleInterface()->text(QAccessible::Name), QStringLiteral("8-9"));
    shell.form->close();
}

// Every control shows the focus with a mark all round it that differs from the control without
// the focus by at least 3:1 of contrast (Qt's own mark on a field is a thin line of 2.35:1).
void TForm1Test::focusIsPlainToSee_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("elsewhere");
    for (const char *name : {"Edit1", "ComboBox1", "Edit2", "Button1"})
        QTest::newRow(name) << name << "Button2";
    QTest::newRow("Button2") << "Button2"
                             << "Edit1";
}

void TForm1Test::focusIsPlainToSee()
{
    QFETCH(QString, control);
    QFETCH(QString, elsewhere);
    Shell shell;
    shell.Start();
    shell.form->show();
    shell.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.form.get()));
    auto *widget = shell.Control<QWidget>(qPrintable(control));
    shell.Control<QWidget>(qPrintable(elsewhere))->setFocus();
    const QImage unfocused = widget->grab().toImage();
    widget->setFocus();
    QVERIFY(widget->hasFocus());
    const QImage focused = widget->grab().toImage();
    // At least a one-pixel ring a few pixels inside the edge.
    const int ring = 2 * (widget->width() + widget->height()) - 28;
    const int changed = testsupport::PixelsChangedByContrast(unfocused, focused, 3.0);
    QVERIFY2(changed >= ring, qPrintable(QString::number(changed)));
    shell.form->close();
}

// A field reached by Tab is told to have the focus before anything of its caret, and selects
// its text all the same; a screen reader that heard of the caret first would take the field
// for the one it was on and say nothing of it.
void TForm1Test::tabToAFieldIsToldFirst()
{
    Shell shell;
    shell.Start();
    shell.form->show();
    shell.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.form.get()));
    for (const QString &third : {QString(), QStringLiteral("7А")}) {
        shell.Edit2()->setText(third);
        shell.ComboBox1()->setFocus(Qt::TabFocusReason);
        AccessibleEvents events;
        QTest::keyClick(shell.ComboBox1(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), shell.Edit2());
        QTest::qWait(20);
        const int focus = events.First(shell.Edit2(), QAccessible::Focus);
        QVERIFY(focus >= 0);
        for (auto type : {QAccessible::TextCaretMoved, QAccessible::TextSelectionChanged}) {
            const int caret = events.First(shell.Edit2(), type);
            QVERIFY2(caret == -1 || caret > focus, qPrintable(third));
        }
        QCOMPARE(shell.Edit2()->selectedText(), third);
    }
    shell.form->close();
}

// A refused character or paste is said by the field, where the eye and a screen reader catch
// it, and the field keeps what it had.
void TForm1Test::refusalIsSaid_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("reason");
    const QString notInLog =
        QStringLiteral("Знак «%1» не вводится: журнал результатов не может его записать.");
    const QString lineBreak = QStringLiteral("Поле в одну строку: перевод строки не вводится.");
    QTest::newRow("ү typed into the name") << "Edit1"
                                           << "type"
                                           << "ү" << notInLog.arg("ү");
    QTest::newRow("ү pasted in a word") << "Edit2"
                                        << "paste"
                                        << "Иваныү" << notInLog.arg("ү");
    QTest::newRow("emoji pasted") << "Edit1"
                                  << "paste" << QString::fromUtf8("\xF0\x9F\x98\x80")
                                  << notInLog.arg(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QTest::newRow("line break pasted") << "Edit2"
                                       << "paste"
                                       << "а\nб" << lineBreak;
    QTest::newRow("carriage return inserted") << "Edit1"
                                              << "insert"
                                              << "\r" << lineBreak;
    QTest::newRow("tab inserted") << "Edit2"
                                  << "insert"
                                  << "\t"
                                  << "Управляющие знаки в поле не вводятся.";
}

void TForm1Test::refusalIsSaid()
{
    QFETCH(QString, field);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, reason);
    Shell shell;
    shell.Start();
    shell.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.form.get()));
    auto *edit = shell.Control<QLineEdit>(qPrintable(field));
    edit->setFocus();
    Type(edit, QStringLiteral("Ив"));
    QWidget *note = nullptr;
    for (QWidget *child : shell.form->findChildren<QWidget *>()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(child);
        if (face && face->role() == QAccessible::Notification)
            note = child;
    }
    QVERIFY(note);
    QVERIFY(!note->isVisible());

    AccessibleEvents events;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const int told = events.Count(edit, QAccessible::DescriptionChanged);
        if (how == "type") {
            Type(edit, input);
        } else if (how == "paste") {
            QApplication::clipboard()->setText(input);
            QTest::keySequence(edit, QKeySequence::Paste);
        } else {
            edit->insert(input);
        }
        QCOMPARE(edit->text(), QStringLiteral("Ив"));
        QVERIFY(note->isVisible());
        QAccessibleInterface *said = QAccessible::queryAccessibleInterface(note);
        QCOMPARE(said->text(QAccessible::Name), reason);
        QCOMPARE(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Description),
                 reason);
        // Just below the field, within the window.
        QCOMPARE(note->y(), edit->geometry().bottom() + 2);
        QVERIFY(shell.form->rect().contains(note->geometry()));
        QVERIFY(!said->state().invisible);
        // Told anew each time, also when the reason repeats.
        QVERIFY(events.Count(edit, QAccessible::DescriptionChanged) > told);
    }
    // The next character taken puts the note away.
    Type(edit, QStringLiteral("а"));
    QCOMPARE(edit->text(), QStringLiteral("Ива"));
    QVERIFY(!note->isVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(note)->state().invisible);
    QVERIFY(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Description).isEmpty());
    // Refused again, then the focus goes elsewhere: the note goes, and the pupil who comes back
    // to the field does not hear the old refusal as its description.
    if (how == "type") {
        Type(edit, input);
    } else {
        edit->insert(input);
    }
    QVERIFY(note->isVisible());
    shell.Control<QPushButton>("Button2")->setFocus();
    QVERIFY(!note->isVisible());
    QVERIFY(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Description).isEmpty());
    shell.form->close();
}

void TForm1Test::classBands_data()
{
    QTest::addColumn<int>("classIndex");
    QTest::addColumn<QString>("band");
    QTest::addColumn<int>("level");
    QTest::newRow("6-7") << 0 << "6-7" << 1;
    QTest::newRow("8-9") << 1 << "8-9" << 2;
    QTest::newRow("10-11") << 2 << "10-11" << 3;
}

void TForm1Test::classBands()
{
    QFETCH(int, classIndex);
    QFETCH(QString, band);
    QFETCH(int, level);
    Shell shell;
    shell.Start();
    shell.Fill(QStringLiteral("Петров"), classIndex, QStringLiteral("9"));
    const Seen seen = shell.Press({true, true, true, true, true});
    QVERIFY(seen.window);
    QCOMPARE(seen.classLevel, level);
    QCOMPARE(seen.length, 5);
    // All right: the tier climbs to the class level and stays there.
    const int score = level == 1 ? 5 : level == 2 ? 9 : 12;
    QCOMPARE(shell.values.LastScore, score);
    QCOMPARE(FromWin1251(shell.Log()), Record("Петров", band, "9", 5, score));
    QVERIFY(!shell.values.Test->testRunning());
}

void TForm1Test::scoreOfAWholeTest()
{
    Shell shell;
    shell.Start();
    shell.Fill(QStringLiteral("Сидорова"), 2, QStringLiteral("11Б"));
    QVERIFY(!QAccessible::queryAccessibleInterface(shell.form.get())->state().disabled);
    const Seen seen = shell.Press({true, true, true, false, true});
    QCOMPARE(seen.tiers, (std::vector<int>{1, 2, 3, 3, 2}));
    // Out of a screen reader's reach while the test runs, back after it.
    QVERIFY(seen.registrationOutOfReach);
    QVERIFY(!QAccessible::queryAccessibleInterface(shell.form.get())->state().disabled);
    QCOMPARE(shell.Texts(), (std::vector<QString>{kTestOver, "Ваш результат: 8"}));
    QCOMPARE(shell.boxes.shown()[1].kind, MessageKind::Information);
    QCOMPARE(FromWin1251(shell.Log()), Record("Сидорова", "10-11", "11Б", 5, 8));
}

void TForm1Test::testEndedEarly()
{
    Shell shell;
    shell.Start();
    shell.Fill(QStringLiteral("Кузнецов"), 0, QStringLiteral("6"));
    const Seen seen = shell.Press({true, false});
    QVERIFY(seen.window);
    QCOMPARE(shell.boxes.shown()[0].buttons, MessageButtons::OkCancel);
    QCOMPARE(shell.boxes.shown().back().text, QStringLiteral("Ваш результат: 1"));
    // The configured count, not the questions answered.
    QCOMPARE(FromWin1251(shell.Log()), Record("Кузнецов", "6-7", "6", 5, 1));
}

void TForm1Test::twoTestsInARow()
{
    Shell shell;
    shell.Start();
    shell.Fill(QStringLiteral("Орлова Анна"), 1, QStringLiteral("8В"));
    shell.Press({true, true, true, true, true});
    shell.Press({false, false, false, false, false});
    QCOMPARE(FromWin1251(shell.Log()),
             Record("Орлова Анна", "8-9", "8В", 5, 9) + Record("Орлова Анна", "8-9", "8В", 5, 0));
    QCOMPARE(shell.Texts(),
             (std::vector<QString>{kTestOver, "Ваш результат: 9", kTestOver, "Ваш результат: 0"}));
    QCOMPARE(shell.Edit1()->text(), QStringLiteral("Орлова Анна"));
    QCOMPARE(shell.ComboBox1()->currentIndex(), 1);
    QCOMPARE(shell.Edit2()->text(), QStringLiteral("8В"));
    // One seeding for the run: the second test drew on from where the first left off.
    QCOMPARE(shell.random->bounds().size(), std::size_t(20));
}

void TForm1Test::keyboardOnly()
{
    Shell shell;
    shell.Start();
    shell.form->show();
    shell.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shell.form.get()));
    QCOMPARE(QApplication::focusWidget(), shell.Edit1());
    Type(QApplication::focusWidget(), QStringLiteral("Смирнов"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shell.ComboBox1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(shell.ComboBox1()->currentText(), QStringLiteral("8-9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Type(QApplication::focusWidget(), QStringLiteral("8А"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shell.Button1());

    // In the test window: Down picks an entry, Enter confirms, five times.
    int answered = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window || !window->isActiveWindow())
            return;
        driver.stop();
        for (; answered < 5; ++answered) {
            if (answered == 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    });
    driver.start(10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(answered, 5);
    QCOMPARE(shell.Texts().front(), kTestOver);
    QVERIFY(shell.Texts().back().startsWith(QStringLiteral("Ваш результат: ")));
    QVERIFY(FromWin1251(shell.Log()).contains(QStringLiteral("Ф.И.О.: Смирнов\r\nКласс : 8-9")));
    shell.form->close();
}

// Run on an X server under openbox (shell_under_openbox): the registration window centred by
// its frame; the test window its dialog, minimised with it and back, maximised, in front of it
// when the registration window is activated.
void TForm1Test::testWindowUnderAWindowManager()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    const auto xdotool = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    };
    Shell shell;
    shell.Start();
    TForm1 &form = *shell.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    QTRY_VERIFY(form.frameGeometry().height() > form.height());
    QTRY_VERIFY((form.frameGeometry().center() - available.center()).manhattanLength() <= 1);
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("7А"));

    bool checked = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *test = QApplication::activeModalWidget();
        if (!test || !test->isActiveWindow())
            return;
        driver.stop();
        const auto finish = qScopeGuard([&] {
            shell.boxes.Queue({MessageAnswer::Ok});
            test->close();
        });
        // Owned by the registration window, as the window manager sees it.
        QCOMPARE(test->windowHandle()->transientParent(), form.windowHandle());
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(test->winId()),
                                              QStringLiteral("WM_TRANSIENT_FOR")});
        QVERIFY(xprop.waitForFinished(5000));
        QVERIFY2(xprop.readAll().contains("0x" + QByteArray::number(qulonglong(form.winId()), 16)),
                 "WM_TRANSIENT_FOR");

        // Minimised with its title-bar button: the two go together, and come back together
        // when the pupil activates the registration window (Alt+Tab, a task bar).
        // Once the window manager has framed and maximised it; a busy machine may see a request
        // that came too early go unanswered, so it is made again.
        QTRY_COMPARE(test->frameGeometry(), available);
        for (int tries = 0; tries < 5 && !test->isMinimized(); ++tries) {
            QVERIFY(xdotool({QStringLiteral("windowminimize"), QString::number(test->winId())}));
            // Not yet minimised is what the loop asks again; the result is read there.
            (void)QTest::qWaitFor([&] { return test->isMinimized(); }, 1000);
        }
        QVERIFY(test->isMinimized());
        QTRY_VERIFY(form.isMinimized());
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QString::number(form.winId())}));
        QTRY_VERIFY(!test->isMinimized());
        QTRY_VERIFY(test->isActiveWindow());
        QVERIFY(test->windowState() & Qt::WindowMaximized);

        checked = true;
    });
    driver.start(20);
    QTest::mouseClick(shell.Button1(), Qt::LeftButton);
    QVERIFY(checked);
    form.close();
}

void TForm1Test::startWithout_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("startBoxes");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("pressBox");
    // Each file error names the file tried, "%1" standing for the working folder.
    QTest::newRow("no tavelin.ini")
        << QByteArray() << QStringList{"File not found.\n%1/tavelin.ini"} << false
        << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("12abc on line 4")
        << Ini("12abc") << QStringList{"Invalid numeric input.\n%1/tavelin.ini"} << false
        << "Банк вопросов не загружен: начать тест нельзя.";
    // A tavelin.ini that lacks a line or is not 8-bit text is named, with the line.
    QTest::newRow("three lines only")
        << QByteArray("questions.txt\r\nanswers.txt\r\nresults.txt\r\n")
        << QStringList{"Invalid numeric input.\n%1/tavelin.ini\nСтрока 4 файла настроек (число "
                       "вопросов) отсутствует: в файле должно быть шесть строк"}
        << false << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("empty tavelin.ini")
        << QByteArray("")
        << QStringList{"File not found.\n%1/tavelin.ini\nСтрока 1 файла настроек "
                       "(файл вопросов) отсутствует: в файле должно быть шесть "
                       "строк"}
        << false << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("two lines")
        << QByteArray("questions.txt\r\nanswers.txt\r\n")
        << QStringList{"File not found.\n%1/tavelin.ini\nСтрока 3 файла настроек (журнал "
                       "результатов) отсутствует: в файле должно быть шесть строк"}
        << false << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("an empty line 3")
        << Ini("5", "")
        << QStringList{"File not found.\n%1/tavelin.ini\nСтрока 3 файла настроек "
                       "(журнал результатов) пуста: в ней должно быть имя файла"}
        << false << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("a NUL in line 1")
        << QByteArray("questions.txt\0\r\n", 16) + Ini("5").mid(15)
        << QStringList{"File not found.\n%1/tavelin.ini\nСтрока 1 файла настроек (файл "
                       "вопросов) содержит нулевой байт: файл сохранён не как текст"}
        << false << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("saved as Unicode (UTF-16)")
        << QByteArray("\xFF\xFEq\0u\0\r\0\n\0", 10)
        << QStringList{"File not found.\n%1/tavelin.ini\nСтрока 1 файла настроек (файл "
                       "вопросов) начинается с метки кодировки UTF-16 (в Блокноте: «Юникод»): "
                       "сохраните файл в кодировке ANSI, то есть Windows-1251"}
        << false << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("question file missing")
        << QByteArray("nothing.txt\r\nanswers.txt\r\nresults.txt\r\n5\r\na.gif\r\np.bmp\r\n")
        << QStringList{"File not found.\n%1/nothing.txt"} << false
        << "Банк вопросов не загружен: начать тест нельзя.";
    QTest::newRow("answer list missing")
        << QByteArray("questions.txt\r\nnone/answers.txt\r\nresults.txt\r\n5\r\na.gif\r\np.bmp\r\n")
        << QStringList{"File not found.\n%1/none/answers.txt"} << false
        << "Банк вопросов не загружен: начать тест нельзя.";
}

void TForm1Test::startWithout()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, startBoxes);
    QFETCH(bool, loaded);
    QFETCH(QString, pressBox);
    Shell shell(ini);
    shell.Start();
    QStringList shown;
    for (const ShownBox &box : shell.boxes.shown()) {
        shown << box.text;
        QCOMPARE(box.caption, QStringLiteral("tavelin"));
    }
    for (QString &text : startBoxes)
        text = text.arg(QDir::currentPath());
    QCOMPARE(shown, startBoxes);
    QCOMPARE(bool(shell.values.Test), loaded);
    QCOMPARE(bool(shell.values.Random), true);
    shell.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.form.get()));

    // "Начать" answers with an error box; no test window, no record; the window stays usable.
    shell.boxes.Clear();
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("5"));
    const Seen seen = shell.Press({true});
    QVERIFY(!seen.window);
    QCOMPARE(shell.Texts(), std::vector<QString>{pressBox});
    QCOMPARE(shell.boxes.shown()[0].kind, MessageKind::Error);
    QCOMPARE(shell.Log(), QByteArray());
    QVERIFY(shell.Button1()->isEnabled());
    shell.Control<QPushButton>("Button2")->click();
    QVERIFY(!shell.form->isVisible());
    QVERIFY(!shell.values.Test);
}

void TForm1Test::startWithFilesThatHoldLess_data()
{
    QTest::addColumn<QByteArray>("questions"); // null: the usual bank
    QTest::addColumn<QByteArray>("answers");   // null: the usual answer list
    QTest::addColumn<QString>("box");
    // The box names the file and both numbers, "%1" standing for the working folder.
    QTest::newRow("answer list of 100000000 with one entry")
        << QByteArray() << QByteArray("100000000\r\nA1\r\n")
        << "В списке ответов заявлено строк: 100000000, а найдено: 1.\n%1/answers.txt";
    QTest::newRow("bank of 2147483647 questions with one")
        << QByteArray([] {
               BankFixture bank = BankFixture::Numbered({1, 0, 0, 0, 0, 0});
               bank.countsLine = "2147483647 0 0 0 0 0";
               return bank.QuestionFile();
           }()
                          .c_str())
        << QByteArray()
        << "В файле вопросов заявлено вопросов: 2147483647, а найдено: 1.\n%1/questions.txt";
    QTest::newRow("empty answer list")
        << QByteArray() << QByteArray("0\r\n")
        << "Список ответов пуст: в нём нет ни одного варианта ответа.\n%1/answers.txt";
}

void TForm1Test::startWithFilesThatHoldLess()
{
    QFETCH(QByteArray, questions);
    QFETCH(QByteArray, answers);
    QFETCH(QString, box);
    Shell shell;
    if (!questions.isNull())
        shell.dir.Write("questions.txt", questions.toStdString());
    if (!answers.isNull())
        shell.dir.Write("answers.txt", answers.toStdString());
    shell.Start();
    QCOMPARE(shell.Texts(), std::vector<QString>{box.arg(QDir::currentPath())});
    QCOMPARE(shell.boxes.shown()[0].kind, MessageKind::Error);
    QVERIFY(!shell.values.Test);

    // No test can begin: "Начать" says the bank is not loaded, and nothing is recorded.
    shell.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.form.get()));
    shell.boxes.Clear();
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("5"));
    const Seen seen = shell.Press({true});
    QVERIFY(!seen.window);
    QCOMPARE(shell.Texts(), std::vector<QString>{"Банк вопросов не загружен: начать тест нельзя."});
    QCOMPARE(shell.Log(), QByteArray());
    shell.form->close();
}

void TForm1Test::unservableQuestionCount_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<int>("classIndex");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative") << QByteArray("-1") << 0
                              << "Число вопросов в тесте должно быть не меньше 1, а задано -1.";
    // Section 1 has 12 questions: enough for 6-7 (36), too few for 8-9.
    QTest::newRow("above pool 3") << QByteArray("13") << 1
                                  << "В банке слишком мало вопросов для теста из 13 вопросов для "
                                     "классов 8-9.";
    QTest::newRow("above every pool")
        << QByteArray("$7FFFFFFF") << 2
        << "В банке слишком мало вопросов для теста из 2147483647 вопросов для классов 10-11.";
}

void TForm1Test::unservableQuestionCount()
{
    QFETCH(QByteArray, count);
    QFETCH(int, classIndex);
    QFETCH(QString, message);
    Shell shell(Ini(count));
    shell.Start();
    QVERIFY(shell.values.Test);
    shell.Fill(QStringLiteral("Иванов"), classIndex, QStringLiteral("5"));
    const Seen seen = shell.Press({true});
    QVERIFY(!seen.window);
    QCOMPARE(shell.Texts(), std::vector<QString>{message});
    QCOMPARE(shell.Log(), QByteArray());
    // Still usable: a class band the bank can serve starts a test.
    if (count == "13") {
        shell.boxes.Clear();
        shell.ComboBox1()->setCurrentIndex(0);
        QVERIFY(shell.Press(std::vector<bool>(13, true)).window);
        QCOMPARE(shell.Texts().back(), QStringLiteral("Ваш результат: 13"));
    }
}

void TForm1Test::closingReleasesTheBank()
{
    Shell shell;
    shell.Start();
    shell.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.form.get()));
    QVERIFY(shell.values.Test);
    QVERIFY(shell.form->close());
    QVERIFY(!shell.values.Test);
    QVERIFY(shell.boxes.shown().empty());
}

void TForm1Test::logFixtures_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("empty log") << QByteArray("") << QByteArray("");
    QTest::newRow("last line without line end") << QByteArray("old line") << QByteArray("old line");
    QTest::newRow("ends in ctrl-z") << QByteArray("old\r\n\x1A") << QByteArray("old\r\n");
    QTest::newRow("earlier record kept")
        << QByteArray("a record\r\n" + kDashes) << QByteArray("a record\r\n" + kDashes);
}

void TForm1Test::logFixtures()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, kept);
    Shell shell;
    shell.dir.Write("results.txt", before.toStdString());
    shell.Start();
    shell.Fill(QStringLiteral(" Иванов "), 0, QStringLiteral("5"));
    shell.Press({true, true, false, true, true});
    QStringEncoder encoder("windows-1251");
    const QByteArray record = encoder(Record(" Иванов ", "6-7", "5", 5, 4));
    QCOMPARE(shell.Log(), kept + record);
}

void TForm1Test::missingLog()
{
    Shell shell(Ini("5"), false);
    shell.Start();
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("5"));
    // Found out before the test: the log's error, naming it, and no test; no log made.
    QVERIFY(!shell.Press({true, true, true, true, true}).window);
    QCOMPARE(shell.Texts(),
             std::vector<QString>{"File not found.\n" + Shell::Where("results.txt")});
    QCOMPARE(shell.boxes.shown().back().caption, QStringLiteral("tavelin"));
    QVERIFY(!QFile::exists(QString::fromStdString(shell.dir.File("results.txt"))));

    // Once the log exists, the next test is recorded, and only that one.
    shell.dir.Write("results.txt", "");
    QVERIFY(shell.Press({false, false, false, false, false}).window);
    QCOMPARE(FromWin1251(shell.Log()), Record("Иванов", "6-7", "5", 5, 0));
    QCOMPARE(shell.PendingRecords(), QByteArray("(none)"));
}

void TForm1Test::logCheckedAtStart_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray("results.txt") << "File not found.\n%1/results.txt";
    QTest::newRow("in a missing folder")
        << QByteArray("old/results.txt") << "File not found.\n%1/old/results.txt";
    QTest::newRow("a folder") << QByteArray("data") << "File access denied.\n%1/data";
    // A device takes records nowhere a teacher finds them, or fails each one.
    QTest::newRow("a device") << QByteArray("/dev/full") << "File access denied.\n/dev/full";
}

void TForm1Test::logCheckedAtStart()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, message);
    Shell shell(Ini("5", log), false);
    QDir(QString::fromStdString(shell.dir.path())).mkdir("data");
    shell.Start();
    shell.Fill(QStringLiteral("Иванов"), 1, QStringLiteral("5"));
    const Seen seen = shell.Press({true, true, true, true, true});
    // The same box as a log error at the end of a test, before anything of the test happens.
    QVERIFY(!seen.window);
    QCOMPARE(shell.Texts(), std::vector<QString>{message.arg(QDir::currentPath())});
    QCOMPARE(shell.boxes.shown()[0].kind, MessageKind::Error);
    QVERIFY(!shell.values.Test->testRunning());
    QVERIFY(shell.random->bounds().empty());
    QCOMPARE(shell.PendingRecords(), QByteArray("(none)"));
}

void TForm1Test::recordWrittenBeforeTheScore()
{
    Shell shell;
    shell.Start();
    shell.Fill(QStringLiteral("Сидорова"), 2, QStringLiteral("11Б"));
    // What the log holds while the score box is open, and the time the record was dated.
    QByteArray logWhileShown;
    int clockReadsWhileShown = -1;
    shell.boxes.whileShown = [&](const ShownBox &box) {
        if (box.text.startsWith(QStringLiteral("Ваш результат: "))) {
            logWhileShown = shell.Log();
            clockReadsWhileShown = shell.clock.reads();
        }
    };
    shell.Press({true, true, true, false, true});
    QCOMPARE(FromWin1251(logWhileShown), Record("Сидорова", "10-11", "11Б", 5, 8));
    QCOMPARE(clockReadsWhileShown, 2); // date and time, read for the writing
    QCOMPARE(shell.clock.reads(), 2);
    QCOMPARE(shell.Log(), logWhileShown);
}

void TForm1Test::fullDisk()
{
    // The log is a link to a file when the test starts, and leads to a full disk by the time the
    // record is written: "Начать" refuses a device as a log, so the disk fills during the test.
    Shell shell(Ini("5", "full.log"));
    const std::string link = shell.dir.File("full.log");
    std::filesystem::create_symlink(shell.dir.File("results.txt"), link);
    shell.boxes.whileShown = [&](const ShownBox &box) {
        if (box.text == kTestOver) {
            std::filesystem::remove(link);
            std::filesystem::create_symlink("/dev/full", link);
        }
    };
    shell.Start();
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("5"));
    shell.Press({true, true, true, true, true});
    // The pupil sees the score, then where the record went.
    QCOMPARE(shell.Texts(), (std::vector<QString>{kTestOver, "Ваш результат: 5",
                                                  "Disk full.\n" + Shell::Where("full.log") +
                                                      "\nРезультат сохранён в файле " +
                                                      QString::fromStdString(shell.Pending())}));
    QStringEncoder encoder("windows-1251");
    QCOMPARE(shell.PendingRecords(), encoder(Record("Иванов", "6-7", "5", 5, 5)));
    // The window is idle again, and refuses a test while the log is a device.
    shell.boxes.Clear();
    shell.boxes.whileShown = {};
    QVERIFY(!shell.Press({true, true, true, true, true}).window);
    QCOMPARE(shell.Texts(),
             std::vector<QString>{"File access denied.\n" + Shell::Where("full.log")});
}

void TForm1Test::logLostDuringATest_data()
{
    QTest::addColumn<bool>("byAFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("removed") << false << "File not found.";
    QTest::newRow("replaced by a folder") << true << "File access denied.";
}

void TForm1Test::logLostDuringATest()
{
    QFETCH(bool, byAFolder);
    QFETCH(QString, message);
    Shell shell;
    shell.Start();
    shell.Fill(QStringLiteral("Орлова"), 1, QStringLiteral("8В"));
    const QString log = QString::fromStdString(shell.dir.File("results.txt"));
    // The share goes away while the pupil answers.
    shell.boxes.whileShown = [&](const ShownBox &box) {
        if (box.text == kTestOver) {
            QFile::remove(log);
            if (byAFolder)
                QDir().mkdir(log);
        }
    };
    QVERIFY(shell.Press({true, true, true, true, true}).window);
    QCOMPARE(shell.Texts(), (std::vector<QString>{kTestOver, "Ваш результат: 9",
                                                  message + '\n' + Shell::Where("results.txt") +
                                                      "\nРезультат сохранён в файле " +
                                                      QString::fromStdString(shell.Pending())}));
    QCOMPARE(FromWin1251(shell.PendingRecords()), Record("Орлова", "8-9", "8В", 5, 9));

    // Back again: the kept record goes first, then the new one, each whole and once.
    shell.boxes.whileShown = nullptr;
    shell.boxes.Clear();
    QDir().rmdir(log);
    shell.dir.Write("results.txt", "");
    QVERIFY(shell.Press({false, false, false, false, false}).window);
    QCOMPARE(shell.Texts(), (std::vector<QString>{kTestOver, "Ваш результат: 0"}));
    QCOMPARE(FromWin1251(shell.Log()),
             Record("Орлова", "8-9", "8В", 5, 9) + Record("Орлова", "8-9", "8В", 5, 0));
    QCOMPARE(shell.PendingRecords(), QByteArray());
    shell.Press({true, false, false, false, false});
    QCOMPARE(FromWin1251(shell.Log()), Record("Орлова", "8-9", "8В", 5, 9) +
                                           Record("Орлова", "8-9", "8В", 5, 0) +
                                           Record("Орлова", "8-9", "8В", 5, 1));
}

void TForm1Test::pendingFileOfTheUser()
{
    // In the user's data folder, whatever the program file is called.
    QCOMPARE(ShellServices::StandardPendingResultsFile(),
             std::string("/nonexistent/tavelin-tests/tavelin/pending-results.log"));
    struct Row {
        const char *xdg;
        const char *home;
        std::string expected;
    };
    const Row rows[] = {
        {"/data/", "/home/u", "/data/tavelin/pending-results.log"},
        // A relative folder would be taken in the working folder, the class's: ignored.
        {"data", "/home/u", "/home/u/.local/share/tavelin/pending-results.log"},
        {"", "/home/u", "/home/u/.local/share/tavelin/pending-results.log"},
        {nullptr, "/home/u", "/home/u/.local/share/tavelin/pending-results.log"},
        {"data", "home", ""},
        {nullptr, nullptr, ""},
    };
    for (const Row &row : rows)
        QCOMPARE(UserPendingResultsFile(row.xdg, row.home), row.expected);
}

void TForm1Test::busyLog()
{
    Shell shell;
    shell.lockWait = std::chrono::milliseconds(700);
    // Another computer takes the log's lock while the pupil answers, and keeps it.
    int other = -1;
    shell.boxes.whileShown = [&](const ShownBox &box) {
        if (box.text != kTestOver)
            return;
        other = ::open(shell.dir.File("results.txt").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        QCOMPARE(::fcntl(other, F_OFD_SETLK, &lock), 0);
    };
    // Looked at while the program waits: the pupil is told why nothing happens.
    bool noteSeen = false;
    bool busyPointer = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        const QString text = QStringLiteral("Журнал результатов занят другим компьютером, ждём...");
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->accessibleName() == text)
                noteSeen = true;
        }
        if (QApplication::overrideCursor() &&
            QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            busyPointer = true;
    });
    look.start(100);
    shell.Start();
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("5"));
    shell.Press({true, true, true, true, true});
    look.stop();
    QVERIFY(noteSeen);
    QVERIFY(busyPointer);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(shell.Texts(),
             (std::vector<QString>{kTestOver, "Ваш результат: 5",
                                   "File access denied.\n" + Shell::Where("results.txt") +
                                       "\nЖурнал результатов был занят другим "
                                       "компьютером: ждали 1 с.\nРезультат "
                                       "сохранён в файле " +
                                       QString::fromStdString(shell.Pending())}));
    QStringEncoder encoder("windows-1251");
    QCOMPARE(shell.PendingRecords(), encoder(Record("Иванов", "6-7", "5", 5, 5)));
    QCOMPARE(shell.Log(), QByteArray());
    ::close(other);
}

// The per-answer log switched on by its file beside the results log: one line after the record,
// dated as the record, with each question's place, tier, answer and time; the record itself is
// the one written with the log off.
void TForm1Test::answersLogLine()
{
    Shell shell;
    shell.dir.Write("tavelin-answers.csv", "");
    constexpr std::time_t t = kTestTime;
    // Each question: the clock when it is shown, then when it is answered; then the record's
    // date and time.
    shell.clock = ScriptedClock{t - 53, t - 41, t - 41, t - 33, t - 33, t - 32,
                                t - 32, t - 3,  t - 3,  t,      t,      t};
    shell.Start();
    shell.Fill(QStringLiteral("Сидорова"), 1, QStringLiteral("11;Б"));
    // 8-9: tier 1 from section 1, tier 2 from sections 2 to 5; the scripted draws take places
    // 1, 2, ... of tier 1 and 6, 7, ... of tier 2 (sections 2 to 5 in a row). Question q has
    // the answer q % 7 + 1; a wrong answer is the next one.
    shell.Press({true, false, true, true, false});
    QCOMPARE(FromWin1251(shell.Log()), Record("Сидорова", "8-9", "11;Б", 5, 4));
    const QByteArray expected =
        "1;11/14/23;23:59:59;\xD0\xA1\xD0\xB8\xD0\xB4\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB0;8-9;"
        "\"11;\xD0\x91\";5;4;" +
        QByteArray::fromStdString(shell.values.Test->fingerprint()) +
        ";5;1.1 t1 a1 + 12s;2.6 t2 a5 - 8s;1.2 t1 a2 + 1s;2.7 t2 a5 + 29s;2.8 t2 a7 - 3s\r\n";
    QCOMPARE(QByteArray::fromStdString(shell.dir.Read("tavelin-answers.csv")),
             QByteArray::fromStdString(AnswersLogHead()) + expected);
    QCOMPARE(shell.clock.reads(), 12);
    QCOMPARE(shell.Texts(), (std::vector<QString>{kTestOver, "Ваш результат: 4"}));

    // Off: no file is made, and the clock is read for the record alone.
    Shell off;
    off.Start();
    off.Fill(QStringLiteral("Сидорова"), 1, QStringLiteral("11;Б"));
    off.Press({true, false, true, true, false});
    QCOMPARE(off.Log(), shell.Log());
    QCOMPARE(off.clock.reads(), 2);
    QVERIFY(!QFile::exists(QString::fromStdString(off.dir.File("tavelin-answers.csv"))));
    QVERIFY(
        !QFile::exists(QString::fromStdString(off.dir.File("data/tavelin/pending-answers.log"))));
}

void TForm1Test::answersLogOfATestClosedEarly()
{
    Shell shell;
    shell.dir.Write("tavelin-answers.csv", "earlier line\r\n");
    shell.Start();
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("5"));
    shell.Press({true, true});
    QCOMPARE(
        QByteArray::fromStdString(shell.dir.Read("tavelin-answers.csv")),
        "earlier "
        "line\r\n1;11/14/23;23:59:59;\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2;6-7;5;5;2;" +
            QByteArray::fromStdString(shell.values.Test->fingerprint()) +
            ";2;1.1 t1 a1 + 0s;1.2 t1 a2 + 0s\r\n");
}

void TForm1Test::answersLogCheckedAtStart()
{
    // Switched on by a folder of its name: refused at "Начать" as a results log would be.
    Shell shell;
    QDir(QString::fromStdString(shell.dir.path())).mkdir("tavelin-answers.csv");
    shell.Start();
    shell.Fill(QStringLiteral("Иванов"), 1, QStringLiteral("5"));
    const Seen seen = shell.Press({true, true, true, true, true});
    QVERIFY(!seen.window);
    QCOMPARE(shell.Texts(),
             std::vector<QString>{"File access denied.\n" + Shell::Where("tavelin-answers.csv")});
    QCOMPARE(shell.Log(), QByteArray());
}

void TForm1Test::answersLogLostDuringATest()
{
    // The log goes between "Начать" and the end: the record is written, the line kept in the
    // user's pending file and written first at the next test whose line the log takes.
    Shell shell;
    shell.dir.Write("tavelin-answers.csv", "");
    shell.boxes.whileShown = [&](const ShownBox &box) {
        if (box.text == kTestOver)
            std::filesystem::remove(shell.dir.File("tavelin-answers.csv"));
    };
    shell.Start();
    shell.Fill(QStringLiteral("Иванов"), 0, QStringLiteral("5"));
    shell.Press({true, true, true, true, true});
    const std::string pending = shell.dir.File("data/tavelin/pending-answers.log");
    QCOMPARE(
        shell.Texts(),
        (std::vector<QString>{kTestOver, "Ваш результат: 5",
                              "File not found.\n" + Shell::Where("tavelin-answers.csv") +
                                  "\nФайл ответов не принял ответы этого теста (результат записан "
                                  "отдельно).\nОтветы сохранены в файле " +
                                  QString::fromStdString(pending)}));
    QCOMPARE(FromWin1251(shell.Log()), Record("Иванов", "6-7", "5", 5, 5));
    const QByteArray kept =
        QByteArray::fromStdString(shell.dir.Read("data/tavelin/pending-answers.log"));
    QVERIFY(kept.startsWith("1;11/14/23;23:59:59;"));
    QVERIFY(!QFile::exists(QString::fromStdString(shell.Pending())));

    shell.boxes.whileShown = {};
    shell.dir.Write("tavelin-answers.csv", "");
    shell.Press({true, true, true, true, true});
    // The kept line first, then this test's (the draws go on, so its questions differ).
    const QByteArray log = QByteArray::fromStdString(shell.dir.Read("tavelin-answers.csv"));
    const QByteArray before = QByteArray::fromStdString(AnswersLogHead()) + kept;
    QVERIFY(log.startsWith(before));
    QVERIFY(log.mid(before.size()).startsWith("1;11/14/23;23:59:59;"));
    QCOMPARE(log.count("\r\n"), 3);
    QCOMPARE(QByteArray::fromStdString(shell.dir.Read("data/tavelin/pending-answers.log")),
             QByteArray());
}

QTEST_MAIN(TForm1Test)
#include "shell_tform1_test.moc"
