#include "accessibleevents.h"
#include "bankfixture.h"
#include "errorhandler.h"
#include "fakemessageboxes.h"
#include "focusmark.h"
#include "fonts.h"
#include "gifbuilder.h"
#include "listbox.h"
#include "picturebox.h"
#include "scriptedrandom.h"
#include "tempdir.h"
#include "textlabel.h"
#include "tform2.h"
#include "tgifimage.h"
#include "ttest.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

#include <functional>

using namespace tavelin;
using namespace tavelin::testsupport;

namespace {

const QString kNoAnswer = QString::fromUtf8("Ответ не выбран");
const QString kFinished = QString::fromUtf8("Тест окончен");
const QString kEndTest = QString::fromUtf8("Закончить тест?");

// "Вопрос" in Windows-1251.
const std::string kQuestion = "\xC2\xEE\xEF\xF0\xEE\xF1";
constexpr int kRightAnswer = 3; // every question of the bank takes answer 3
constexpr int kEntries = 30;

std::string Write(const TempDir &dir, const char *name, const QByteArray &bytes)
{
    return dir.Write(name,
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray Bitmap(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// An engine over a small generated bank, with a picture and an animation on disk, and the
// fakes a window needs.
class Rig {
public:
    explicit Rig(const char *pictureName = "back.bmp", QByteArray animation = {})
    {
        BankFixture bank;
        for (std::size_t s = 0; s < bank.sections.size(); ++s) {
            for (int i = 0; i < 12; ++i) {
                bank.sections[s].push_back(
                    {kQuestion + " " + std::to_string(s * 12 + static_cast<std::size_t>(i)),
                     std::to_string(kRightAnswer)});
            }
        }
        std::vector<std::string> entries;
        for (int i = 1; i <= kEntries; ++i) {
            entries.push_back("\xCE\xF2\xE2\xE5\xF2 " + std::to_string(i)); // "Ответ i"
        }
        const std::string questions = dir.Write("questions.txt", bank.QuestionFile());
        const std::string answers = dir.Write("answers.txt", BankFixture::AnswerListFile(entries));
        test = std::make_unique<TTest>(questions, answers, random);
        picture = QString::fromStdString(Write(dir, pictureName, Bitmap({40, 20}, Qt::green)));
        if (animation.isNull()) {
            animation = GifBuilder::Animation({30, 20}, {5, 5, 5});
        }
        this->animation = QString::fromStdString(Write(dir, "anim.gif", animation));
    }

    // A window for a test of `questions` questions at class level 1, as the shell makes it.
    std::unique_ptr<TForm2> Window(int questions)
    {
        test->BeginTest(1, questions);
        auto window = std::make_unique<TForm2>(nullptr, *test, boxes, errors, picture, animation);
        window->StartTest(questions);
        return window;
    }

    // Shows the window with a client area of the given size, up to its first paint.
    static bool Show(TForm2 &window, QSize client = {800, 550})
    {
        window.setWindowState(Qt::WindowNoState);
        window.resize(client);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            return false;
        }
        return QTest::qWaitFor([&] { return window.animate1()->x() == 10; });
    }

    TempDir dir;
    ScriptedRandom random;
    std::unique_ptr<TTest> test;
    FakeMessageBoxes boxes;
    ErrorHandler errors{boxes, "tavelin"};
    QString picture;
    QString animation;
};

void Select(TForm2 &window, int index)
{
    ListBox *list = window.listBox1();
    const QRect cell = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

void DoubleClick(TForm2 &window, int index)
{
    ListBox *list = window.listBox1();
    const QRect cell = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

// Plays one step of a key table: a key sequence ("Home", "Ctrl+Space", "Num+Enter") to the
// widget with the focus, or a mouse click on an entry ("click 2", "Ctrl+click 2") or below the
// entries ("click below").
void Play(TForm2 &window, const QString &step)
{
    ListBox *list = window.listBox1();
    if (step.contains(QLatin1String("click"))) {
        const Qt::KeyboardModifiers held =
            step.startsWith(QLatin1String("Ctrl+")) ? Qt::ControlModifier : Qt::NoModifier;
        const QString where = step.section(QLatin1Char(' '), 1);
        const QPoint point =
            where == QLatin1String("below")
                ? list->visualRect(list->model()->index(list->count() - 1, 0)).center() +
                      QPoint(0, 100)
                : list->visualRect(list->model()->index(where.toInt(), 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, held, point);
        return;
    }
    const QKeyCombination key = QKeySequence::fromString(step)[0];
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
}

QStringList Texts(const FakeMessageBoxes &boxes)
{
    QStringList texts;
    for (const ShownBox &box : boxes.shown()) {
        texts << box.text;
    }
    return texts;
}

} // namespace

class TestWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutes(); }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void descriptionAndCreation()
    {
        Rig rig;
        auto window = rig.Window(5);
        QCOMPARE(window->windowTitle(), QString::fromUtf8("Tavelin - Тестирование"));
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        // Shown offering maximising, so that every window manager maximises it; the offer is
        // withdrawn once it is laid out (layoutAtTheFirstPaint).
        QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(window->windowType(), Qt::Dialog);
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!window->windowIcon().isNull());
        QCOMPARE(window->windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});

        QCOMPARE(window->font().pixelSize(), 11);
        QCOMPARE(QFontInfo(window->font()).family(), QString("Liberation Sans"));
        QCOMPARE(window->button1()->font().pixelSize(), 11);
        QCOMPARE(window->label1()->font().pixelSize(), 32);
        QVERIFY(window->label1()->font().bold());
        QCOMPARE(QFontInfo(window->label1()->font()).family(), QString("Liberation Serif"));
        QCOMPARE(window->listBox1()->font().pixelSize(), 16);
        QVERIFY(window->listBox1()->font().bold());

        QVERIFY(window->button1()->isDefault());
        QCOMPARE(window->button1()->text(), QString("OK"));
        QCOMPARE(window->animate1()->geometry(), QRect(0, 5, 60, 60));
        QVERIFY(window->animate1()->isHidden());
        QCOMPARE(window->listBox1()->columns(), 4);
        QCOMPARE(window->listBox1()->itemHeight(), 20);

        // FormCreate: the answer list, and the empty, still GIF view at 0,0.
        QCOMPARE(window->listBox1()->count(), kEntries);
        QCOMPARE(window->listBox1()->item(0)->text(), QString::fromUtf8("Ответ 1"));
        QCOMPARE(window->listBox1()->ItemIndex(), -1);
        TGifImage *view = window->gifView();
        QVERIFY(view != nullptr);
        QCOMPARE(view->geometry(), QRect(0, 0, 0, 0));
        QVERIFY(!view->animating());
        QVERIFY(view->autoSize());
        // Stacked over the picture and the question, under the list and the button.
        const QObjectList children = window->children();
        QVERIFY(children.indexOf(view) > children.indexOf(window->label1()));
        QVERIFY(children.indexOf(window->label1()) > children.indexOf(window->image1()));
        QVERIFY(children.indexOf(view) < children.indexOf(window->listBox1()));

        // StartTest: the first question, decoded from Windows-1251.
        QCOMPARE(window->questionsInTest(), 5);
        QCOMPARE(window->answersGiven(), 0);
        QVERIFY(window->label1()->text().startsWith(QString::fromUtf8("Вопрос ")));
        QVERIFY(rig.boxes.shown().empty());
    }

    void layoutAtTheFirstPaint()
    {
        Rig rig;
        auto window = rig.Window(5);
        QVERIFY(Rig::Show(*window));
        QCOMPARE(window->label1()->geometry(), QRect(80, 10, 710, 200));
        QCOMPARE(window->button1()->geometry(), QRect(362, 515, 75, 25));
        QCOMPARE(window->listBox1()->geometry(), QRect(10, 220, 780, 285));
        QCOMPARE(window->listBox1()->columnWidth(), 195);
        QCOMPARE(window->image1()->geometry(), QRect(10, 10, 780, 209));
        QCOMPARE(window->animate1()->pos(), QPoint(10, 10));
        QVERIFY(window->animate1()->isHidden());
        QCOMPARE(window->gifView()->geometry(), QRect(10, 10, 30, 20));
        QCOMPARE(window->image1()->picture().size(), QSize(40, 20));
        QVERIFY(window->gifView()->animating());
        QCOMPARE(window->gifView()->interval(), 50);
        QVERIFY(rig.boxes.shown().empty());
        // No maximise button once laid out, for the window system too.
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(window->windowHandle()->flags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);

        // Later paints change nothing, also at another size.
        window->resize(700, 500);
        window->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(window->listBox1()->geometry(), QRect(10, 220, 780, 285));
        QCOMPARE(window->button1()->geometry(), QRect(362, 515, 75, 25));
    }

    void shownMaximisedItLaysOutOverTheWholeScreen()
    {
        Rig rig;
        auto window = rig.Window(5);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(window->animate1()->x(), 10);
        const QSize client = window->size();
        QCOMPARE(window->listBox1()->width(), client.width() - 20);
        QCOMPARE(window->button1()->y(), client.height() - 35);
    }

    // A window manager may frame and maximise the window only after its first paint: the layout
    // still fits the maximised client area, the button wholly inside it. Run on an X server
    // with a window manager and native child windows (testwindow_under_openbox and
    // testwindow_under_xfwm4).
    void maximisedByAWindowManagerAfterTheFirstPaint()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs an X server with a window manager");
        }
        Rig rig;
        auto window = rig.Window(5);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE_WITH_TIMEOUT(window->animate1()->x(), 10, 5000);
        // The window manager's frame takes its share of the screen: frame and client area lie
        // within the free area.
        const QRect available = window->screen()->availableGeometry();
        QTRY_VERIFY(window->frameGeometry().height() > window->height());
        QTRY_COMPARE(window->frameGeometry(), available);
        const QRect client = window->geometry();
        QVERIFY(available.contains(client));
        // The layout saw that client area: list and button where it puts them.
        const int W = client.width();
        const int H = client.height();
        QCOMPARE(window->label1()->geometry(), QRect(80, 10, W - 90, 200));
        QCOMPARE(window->button1()->geometry(), QRect((W - 75) / 2, H - 35, 75, 25));
        QCOMPARE(window->listBox1()->geometry(), QRect(10, 220, W - 20, H - 265));
        QCOMPARE(window->image1()->geometry(), QRect(10, 10, W - 20, 209));
        const QRect button(window->button1()->mapToGlobal(QPoint(0, 0)), window->button1()->size());
        QVERIFY(available.contains(button));
        // Still maximised once the offer to maximise is withdrawn.
        QVERIFY(!(window->windowHandle()->flags() & Qt::WindowMaximizeButtonHint));
        QTest::qWait(300);
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        QCOMPARE(window->frameGeometry(), available);
        QCOMPARE(window->geometry(), client);
    }

    void oneQuestionTest()
    {
        Rig rig;
        auto window = rig.Window(1);
        bool stuck = false;
        QTimer::singleShot(0, window.get(), [&] {
            QVERIFY(QTest::qWaitFor([&] { return window->animate1()->x() == 10; }));
            Select(*window, kRightAnswer - 1);
            QTest::mouseClick(window->button1(), Qt::LeftButton);
        });
        QTimer::singleShot(10000, window.get(), [&] {
            stuck = true;
            window->done(QDialog::Rejected);
        });
        window->exec();
        QVERIFY(!stuck);
        QVERIFY(!window->isVisible());
        QCOMPARE(Texts(rig.boxes), QStringList{kFinished});
        QCOMPARE(rig.boxes.shown().front().kind, MessageKind::Information);
        QCOMPARE(rig.boxes.shown().front().parent.data(), window.get());
        QCOMPARE(window->answersGiven(), 1);
        QCOMPARE(rig.test->GetScore(), 1);
        QCOMPARE(rig.test->tierAsked(1), 1); // no further question was drawn
        QVERIFY(!window->gifView()->animating());
        QCOMPARE(rig.boxes.unexpected(), 0);
    }

    void confirmingWithNothingSelected()
    {
        Rig rig;
        auto window = rig.Window(3);
        QVERIFY(Rig::Show(*window));
        const QString question = window->label1()->text();
        QTest::mouseClick(window->button1(), Qt::LeftButton);
        QCOMPARE(Texts(rig.boxes), QStringList{kNoAnswer});
        QCOMPARE(rig.boxes.shown().front().kind, MessageKind::Error);
        QCOMPARE(rig.boxes.shown().front().caption, QString("Error"));
        QCOMPARE(window->answersGiven(), 0);
        QCOMPARE(window->label1()->text(), question);
        QCOMPARE(rig.test->tierAsked(1), 1);
        QCOMPARE(rig.test->GetScore(), 0);
        QVERIFY(window->isVisible());
    }

    // One handler serves the button, and the double-clicks of the list and of the label.
    void doubleClicksAnswer()
    {
        Rig rig;
        auto window = rig.Window(4);
        QVERIFY(Rig::Show(*window));
        const QString first = window->label1()->text();
        DoubleClick(*window, kRightAnswer - 1);
        QCOMPARE(window->listBox1()->ItemIndex(), kRightAnswer - 1);
        QCOMPARE(window->answersGiven(), 1);
        QCOMPARE(rig.test->GetScore(), 1);
        QVERIFY(window->label1()->text() != first);

        DoubleClick(*window, 7);
        QCOMPARE(window->answersGiven(), 2);
        QCOMPARE(rig.test->GetScore(), 1);

        // The label answers with the entry selected.
        QTest::mouseDClick(window->label1(), Qt::LeftButton);
        QCOMPARE(window->answersGiven(), 3);
        QCOMPARE(rig.test->GetScore(), 1);
        QCOMPARE(window->listBox1()->ItemIndex(), 7);

        // A double-click on no entry of the list answers nothing, and asks nothing.
        ListBox *list = window->listBox1();
        const QPoint nowhere(list->viewport()->width() - 2, list->viewport()->height() - 2);
        QVERIFY(!list->indexAt(nowhere).isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, nowhere);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, nowhere);
        QCOMPARE(window->answersGiven(), 3);
        QCOMPARE(list->ItemIndex(), 7);
        QVERIFY(rig.boxes.shown().empty());
    }

    // Enter presses the default button wherever the focus is, and the selection stays.
    void enterAfterAnAnswerGivesTheSameEntry()
    {
        Rig rig;
        auto window = rig.Window(5);
        QVERIFY(Rig::Show(*window));
        window->activateWindow();
        Select(*window, kRightAnswer - 1);
        QTest::mouseClick(window->button1(), Qt::LeftButton);
        QCOMPARE(window->answersGiven(), 1);
        QCOMPARE(window->listBox1()->ItemIndex(), kRightAnswer - 1);

        window->listBox1()->setFocus();
        QTest::keyClick(window->listBox1(), Qt::Key_Return);
        QCOMPARE(window->answersGiven(), 2);
        QCOMPARE(rig.test->GetScore(), 2);
        QTest::keyClick(window->listBox1(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(window->answersGiven(), 3);
        QCOMPARE(rig.test->GetScore(), 3);

        // With Shift, Ctrl or Alt held, Enter does nothing.
        for (Qt::KeyboardModifier held :
             {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
            QTest::keyClick(window->listBox1(), Qt::Key_Return, held);
        }
        QCOMPARE(window->answersGiven(), 3);
        // Escape does not end the test.
        QTest::keyClick(window->listBox1(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(rig.boxes.shown().empty());
    }

    void firstArrowDownSelectsEntryOne()
    {
        Rig rig;
        auto window = rig.Window(5);
        QVERIFY(Rig::Show(*window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(QApplication::focusWidget(), window->listBox1());
        QTest::keyClick(window->listBox1(), Qt::Key_Down);
        QCOMPARE(window->listBox1()->ItemIndex(), 0);
        QTest::keyClick(window->listBox1(), Qt::Key_Return);
        QCOMPARE(window->answersGiven(), 1);
        QCOMPARE(rig.test->GetScore(), 0); // entry 1 is wrong here
    }

    // While its test runs the window is read as a modal dialog that cannot be resized.
    void readAsAModalDialog()
    {
        Rig rig;
        auto window = rig.Window(3);
        QAccessible::State during;
        QTimer::singleShot(0, window.get(), [&] {
            during = QAccessible::queryAccessibleInterface(window.get())->state();
            rig.boxes.Queue({MessageAnswer::Ok});
            window->close();
        });
        window->exec();
        QVERIFY(during.modal);
        QVERIFY(!during.sizeable);
        QCOMPARE(QAccessible::queryAccessibleInterface(window.get())->role(), QAccessible::Dialog);
    }

    // What a screen reader hears of each control: its role and name in the window's language,
    // the pictures as such, the invisible animation control not at all.
    void accessibleControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("window") << "" << int(QAccessible::Dialog) << "Tavelin - Тестирование";
        QTest::newRow("Label1") << "Label1" << int(QAccessible::StaticText) << "Вопрос 0";
        QTest::newRow("ListBox1") << "ListBox1" << int(QAccessible::List) << "Ответы";
        QTest::newRow("Button1") << "Button1" << int(QAccessible::Button) << "OK";
        QTest::newRow("Image1") << "Image1" << int(QAccessible::Graphic) << "Фоновый рисунок";
        QTest::newRow("GIF view") << "GifView" << int(QAccessible::Animation) << "Анимация";
    }
    void accessibleControls()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        Rig rig;
        auto window = rig.Window(5);
        QVERIFY(Rig::Show(*window));
        QObject *object = control.isEmpty() ? window.get()
                          : control == QLatin1String("GifView")
                              ? window->gifView()
                              : window->findChild<QWidget *>(control);
        QVERIFY(object);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
        QVERIFY(face);
        QCOMPARE(int(face->role()), role);
        if (control == QLatin1String("Label1")) {
            QVERIFY(face->text(QAccessible::Name).startsWith(name));
        } else {
            QCOMPARE(face->text(QAccessible::Name), name);
        }
        QVERIFY(!face->state().invisible);
        QVERIFY(QAccessible::queryAccessibleInterface(window->animate1())->state().invisible);
    }

    // The question is static text with the shown question as its name and the place in the
    // test as its description. It labels the answer list, so that a screen reader reads it with
    // the list and not as a loose text each time it names the window. The list carries the
    // question with its place; after every answer, however given, the focus is in the list and
    // the list is presented anew exactly once, which is how the new question is heard once.
    void questionIsReadAsItChanges()
    {
        Rig rig;
        constexpr int kQuestions = 5;
        auto window = rig.Window(kQuestions);
        QVERIFY(Rig::Show(*window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        AccessibleEvents events;
        TextLabel *label = window->label1();
        ListBox *list = window->listBox1();
        QAccessibleInterface *question = QAccessible::queryAccessibleInterface(label);
        const auto labelled = question->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first->object(), list);
        // How each answer is given: the mouse, Enter in the list, OK clicked, Enter on OK.
        const std::function<void()> answer[] = {
            [&] { DoubleClick(*window, kRightAnswer - 1); },
            [&] { QTest::keyClick(list, Qt::Key_Return); },
            [&] { QTest::mouseClick(window->button1(), Qt::LeftButton); },
            [&] {
                window->button1()->setFocus();
                QTest::keyClick(window->button1(), Qt::Key_Return);
            },
        };
        QString previous;
        for (int n = 1; n <= kQuestions; ++n) {
            const QString shown = label->text();
            const QString place = QString::fromUtf8("Вопрос %1 из %2").arg(n).arg(kQuestions);
            QVERIFY(shown != previous);
            QCOMPARE(question->role(), QAccessible::StaticText);
            QCOMPARE(question->text(QAccessible::Name), shown);
            QCOMPARE(question->text(QAccessible::Description), place);
            // Asked anew: the list's object is made anew where a screen reader needs it.
            QAccessibleInterface *answers = QAccessible::queryAccessibleInterface(list);
            QCOMPARE(answers->text(QAccessible::Description), place + ". " + shown);
            QCOMPARE(events.Count(label, QAccessible::NameChanged), n - 1);
            QCOMPARE(events.Count(list, QAccessible::DescriptionChanged), n - 1);
            QVERIFY(list->hasFocus());
            QCOMPARE(events.Count(list, QAccessible::Focus, AccessibleEvents::kWhole), n - 1);
            previous = shown;
            if (n < kQuestions) {
                answer[(n - 1) % 4]();
            }
        }
        QCOMPARE(window->answersGiven(), kQuestions - 1);
    }

    // The entry the pupil lands on is told as the one with the focus, also where the caret
    // already stood on it (the first selection in a fresh list), and the chosen entry is told
    // again when the focus comes back to the list. Each new question presents the list anew.
    void answerListTellsItsEntries()
    {
        Rig rig;
        auto window = rig.Window(4);
        QVERIFY(Rig::Show(*window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        ListBox *list = window->listBox1();
        QVERIFY(list->hasFocus());
        AccessibleEvents events;
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->ItemIndex(), 0);
        QCOMPARE(events.Count(list, QAccessible::Focus, 0), 1);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(events.Count(list, QAccessible::Focus, 1), 1);

        events.Clear();
        window->button1()->setFocus(Qt::TabFocusReason);
        list->setFocus(Qt::BacktabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return events.Count(list, QAccessible::Focus, 1) == 1; }));
        QVERIFY(events.First(list, QAccessible::Focus, AccessibleEvents::kWhole) <
                events.First(list, QAccessible::Focus, 1));

        // Enter in the list: the list itself is presented with the new question.
        events.Clear();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(window->answersGiven(), 1);
        QCOMPARE(events.Count(list, QAccessible::Focus, AccessibleEvents::kWhole), 1);
        QCOMPARE(events.Count(list, QAccessible::Focus), 1);
        // Enter again, the answer kept: the list was the last thing told, and a screen reader
        // would take the same object for no change; the list is told as a new object.
        const QAccessible::Id before =
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(list));
        events.Clear();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(window->answersGiven(), 2);
        QCOMPARE(events.Count(list, QAccessible::Focus, AccessibleEvents::kWhole), 1);
        QVERIFY(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(list)) != before);
        // After a move to an entry the list stays the object it was.
        QTest::keyClick(list, Qt::Key_Down);
        const QAccessible::Id moved =
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(list));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(window->answersGiven(), 3);
        QCOMPARE(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(list)), moved);
    }

    // The answer list and OK show the focus with a mark all round that differs by at least 3:1
    // of contrast; OK, the default button, looked the same with the focus and without.
    void focusIsPlainToSee()
    {
        Rig rig;
        auto window = rig.Window(3);
        QVERIFY(Rig::Show(*window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QWidget *list = window->listBox1();
        QWidget *ok = window->button1();
        for (auto [control, elsewhere] : {std::pair{list, ok}, std::pair{ok, list}}) {
            elsewhere->setFocus();
            const QImage unfocused = control->grab().toImage();
            control->setFocus();
            QVERIFY(control->hasFocus());
            const QImage focused = control->grab().toImage();
            const int ring = 2 * (control->width() + control->height()) - 28;
            QVERIFY2(PixelsChangedByContrast(unfocused, focused, 3.0) >= ring,
                     qPrintable(control->objectName()));
        }
    }

    // The keyboard and the mouse against the list and the button: the selection they leave
    // and the answers they give. Keys go to the widget with the focus; Tab takes it from the
    // list to the button.
    void keyboardRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("noAnswerBoxes");
        QTest::newRow("Home selects the first entry") << QStringList{"Home"} << 0 << 0 << 0;
        QTest::newRow("Home, Enter answers with it")
            << QStringList{"Home", "Return"} << 0 << 1 << 0;
        QTest::newRow("End selects the last entry") << QStringList{"End"} << kEntries - 1 << 0 << 0;
        QTest::newRow("End, Home") << QStringList{"End", "Home"} << 0 << 0 << 0;
        QTest::newRow("Page Up selects the first entry") << QStringList{"PgUp"} << 0 << 0 << 0;
        QTest::newRow("Page Down selects") << QStringList{"PgDown"} << 13 << 0 << 0;
        QTest::newRow("Space selects the caret's entry") << QStringList{"Space"} << 0 << 0 << 0;
        QTest::newRow("Enter before any choice") << QStringList{"Return"} << -1 << 0 << 1;
        QTest::newRow("Ctrl+Space keeps the choice")
            << QStringList{"Down", "Ctrl+Space", "Return"} << 0 << 1 << 0;
        QTest::newRow("Ctrl+click keeps the choice")
            << QStringList{"click 2", "Ctrl+click 2", "Return"} << 2 << 1 << 0;
        QTest::newRow("a click below the entries keeps the choice")
            << QStringList{"click 2", "click below"} << 2 << 0 << 0;
        QTest::newRow("Ctrl+Down moves the choice")
            << QStringList{"Down", "Ctrl+Down"} << 1 << 0 << 0;
        QTest::newRow("Enter with Shift, Ctrl or Alt on the list answers nothing")
            << QStringList{"Down", "Shift+Return", "Ctrl+Return", "Alt+Return"} << 0 << 0 << 0;
        QTest::newRow("Enter with Shift, Ctrl or Alt on the button answers nothing")
            << QStringList{"Down",        "Tab",        "Shift+Return",
                           "Ctrl+Return", "Alt+Return", "Ctrl+Num+Enter"}
            << 0 << 0 << 0;
        QTest::newRow("Enter on the button answers")
            << QStringList{"Down", "Tab", "Return"} << 0 << 1 << 0;
        QTest::newRow("keypad Enter on the button answers")
            << QStringList{"Down", "Tab", "Num+Enter"} << 0 << 1 << 0;
        QTest::newRow("Space on the button answers")
            << QStringList{"Down", "Tab", "Space"} << 0 << 1 << 0;
    }
    void keyboardRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, selected);
        QFETCH(int, answers);
        QFETCH(int, noAnswerBoxes);
        Rig rig;
        auto window = rig.Window(5);
        QVERIFY(Rig::Show(*window));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(QApplication::focusWidget(), window->listBox1());
        for (const QString &step : steps) {
            Play(*window, step);
            if (step == QLatin1String("Tab")) {
                QCOMPARE(QApplication::focusWidget(), window->button1());
            }
        }
        QCOMPARE(window->listBox1()->ItemIndex(), selected);
        QCOMPARE(window->answersGiven(), answers);
        QCOMPARE(int(Texts(rig.boxes).count(kNoAnswer)), noAnswerBoxes);
    }

    // The border is single: once a window manager un-maximises the window, it keeps the size
    // it was shown with and cannot be resized.
    void sizeIsFixedOnceShown()
    {
        Rig rig;
        auto window = rig.Window(5);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(window->animate1()->x(), 10);
        const QSize shown = window->size();
        // The offscreen platform passes no size limits to a window manager; the window keeps
        // to its size all the same.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
        window->setWindowState(Qt::WindowNoState);
        QCoreApplication::processEvents();
        QCOMPARE(window->minimumSize(), shown);
        QCOMPARE(window->maximumSize(), shown);
        QTRY_COMPARE(window->size(), shown);
        window->resize(shown - QSize(100, 100));
        QCOMPARE(window->size(), shown);
    }

    void closeRequestWithAnswersLeft()
    {
        Rig rig;
        auto window = rig.Window(5);
        QVERIFY(Rig::Show(*window));
        for (int i = 0; i < 2; ++i) {
            DoubleClick(*window, kRightAnswer - 1);
        }
        QCOMPARE(window->answersGiven(), 2);
        const QString question = window->label1()->text();

        rig.boxes.Queue({MessageAnswer::Cancel});
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QCOMPARE(window->label1()->text(), question);
        QCOMPARE(window->listBox1()->ItemIndex(), kRightAnswer - 1);
        QCOMPARE(window->answersGiven(), 2);
        QCOMPARE(Texts(rig.boxes), QStringList{kEndTest});
        QCOMPARE(rig.boxes.shown().back().kind, MessageKind::Confirmation);
        QCOMPARE(rig.boxes.shown().back().buttons, MessageButtons::OkCancel);

        rig.boxes.Queue({MessageAnswer::Ok});
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QCOMPARE(Texts(rig.boxes), (QStringList{kEndTest, kEndTest}));
        QCOMPARE(rig.test->GetScore(), 2);
        QCOMPARE(rig.boxes.unexpected(), 0);
    }

    void closeRequestEndsTheModalDisplayOnlyWhenConfirmed()
    {
        Rig rig;
        auto window = rig.Window(5);
        rig.boxes.Queue({MessageAnswer::Cancel, MessageAnswer::Ok});
        bool stuck = false;
        QTimer::singleShot(0, window.get(), [&] {
            QVERIFY(QTest::qWaitFor([&] { return window->animate1()->x() == 10; }));
            DoubleClick(*window, 0);
            window->close(); // refused
            QVERIFY(window->isVisible());
            window->close(); // confirmed
        });
        QTimer::singleShot(10000, window.get(), [&] {
            stuck = true;
            window->done(QDialog::Rejected);
        });
        window->exec();
        QVERIFY(!stuck);
        QCOMPARE(Texts(rig.boxes), (QStringList{kEndTest, kEndTest}));
        QCOMPARE(window->answersGiven(), 1);
        // The shell destroys the window right away; nothing may be left pending on it.
        window.reset();
        QTest::qWait(20);
        QCOMPARE(rig.boxes.shown().size(), 2u);
    }

    void closingItselfAfterTheLastAnswerAsksNothing()
    {
        Rig rig;
        auto window = rig.Window(3);
        QVERIFY(Rig::Show(*window));
        Select(*window, 0);
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(window->button1(), Qt::LeftButton);
        }
        QVERIFY(!window->isVisible());
        QCOMPARE(Texts(rig.boxes), QStringList{kFinished});
        QCOMPARE(rig.boxes.unexpected(), 0);
        QCOMPARE(window->answersGiven(), 3);
        QCOMPARE(rig.test->tierAsked(1), 3);
    }

    void unreadableBackgroundPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("replacement"); // what the written picture becomes
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("ending");
        QTest::newRow("unknown extension") << "back.xyz"
                                           << ""
                                           << "Unknown picture file extension (.xyz)"
                                           << "";
        QTest::newRow("missing file") << ""
                                      << "missing"
                                      << "Cannot open file"
                                      << "";
        // Neither may hang the window or fill the memory: both are refused unread.
        QTest::newRow("a FIFO without a writer") << ""
                                                 << "fifo"
                                                 << "Cannot open file"
                                                 << "File access denied.";
        QTest::newRow("a device that never ends") << ""
                                                  << "/dev/zero"
                                                  << "Cannot open file"
                                                  << "File access denied.";
        QTest::newRow("a bitmap cut short") << ""
                                            << "cut"
                                            << "Bitmap image is not valid: the data ends early"
                                            << "";
    }
    void unreadableBackgroundPicture()
    {
        QFETCH(QString, name);
        QFETCH(QString, replacement);
        QFETCH(QString, message);
        QFETCH(QString, ending);
        Rig rig(name.isEmpty() ? "back.bmp" : name.toUtf8().constData());
        if (!replacement.isEmpty()) {
            QFile file(rig.picture);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            file.close();
            QVERIFY(file.remove());
            if (replacement == "fifo") {
                QCOMPARE(::mkfifo(QFile::encodeName(rig.picture).constData(), 0600), 0);
            } else if (replacement.startsWith('/')) {
                QVERIFY(QFile::link(replacement, rig.picture));
            } else if (replacement == "cut") {
                Write(rig.dir, "back.bmp", bytes.left(100));
            }
        }
        auto window = rig.Window(2);
        QVERIFY(Rig::Show(*window));
        QTRY_COMPARE(rig.boxes.shown().size(), 1u);
        const ShownBox &box = rig.boxes.shown().front();
        QVERIFY2(box.text.startsWith(message), qPrintable(box.text));
        // Which picture, where it is set, and the file.
        QVERIFY2(box.text.endsWith(ending + "\nФоновый рисунок (строка 6 файла tavelin.ini): " +
                                   QFileInfo(rig.picture).absoluteFilePath()),
                 qPrintable(box.text));
        QCOMPARE(box.kind, MessageKind::Error);
        QCOMPARE(box.caption, QString("tavelin"));
        QCOMPARE(box.parent.data(), window.get());

        // The rest of the step is skipped and never retried.
        window->repaint();
        QTest::qWait(20);
        QCOMPARE(rig.boxes.shown().size(), 1u);
        QVERIFY(window->image1()->picture().isNull());
        QCOMPARE(window->image1()->geometry(), QRect(0, 75, 516, 281));
        QCOMPARE(window->gifView()->frameIndex(), -1);
        QVERIFY(!window->gifView()->animating());
        QCOMPARE(window->listBox1()->geometry(), QRect(10, 220, 780, 285));

        // The test goes on normally.
        DoubleClick(*window, kRightAnswer - 1);
        DoubleClick(*window, kRightAnswer - 1);
        QVERIFY(!window->isVisible());
        QCOMPARE(rig.test->GetScore(), 2);
    }

    void unreadableAnimation()
    {
        QByteArray damaged = GifBuilder::Animation({30, 20}, {5, 5});
        damaged.replace(0, 6, "GIF88a");
        Rig rig("back.bmp", damaged);
        auto window = rig.Window(2);
        QVERIFY(Rig::Show(*window));
        QTRY_COMPARE(rig.boxes.shown().size(), 1u);
        QCOMPARE(rig.boxes.shown().front().text,
                 "Unsupported GIF version: 88a.\nАнимация (строка 5 файла tavelin.ini): " +
                     QFileInfo(rig.animation).absoluteFilePath());
        QCOMPARE(window->image1()->geometry(), QRect(10, 10, 780, 209));
        QVERIFY(!window->image1()->picture().isNull());
        QCOMPARE(window->gifView()->geometry(), QRect(10, 10, 0, 0));
        QVERIFY(!window->gifView()->animating());
    }

    void questionsAreShownFromWindows1251()
    {
        Rig rig;
        auto window = rig.Window(2);
        QVERIFY(Rig::Show(*window));
        const QString text = window->label1()->text();
        QVERIFY(text.startsWith(QString::fromUtf8("Вопрос ")));
        bool number = false;
        text.mid(7).toInt(&number);
        QVERIFY(number);
    }
};

QTEST_MAIN(TestWindowTest)
#include "testwindow_test.moc"
