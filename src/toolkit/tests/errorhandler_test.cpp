/*
 * Checks how exceptions thrown by an action become message boxes, and how those boxes answer.
 * ErrorHandler runs actions against FakeMessageBoxes, which record each box instead of opening it,
 * so the text, caption, kind and parent can be compared afterwards. The last tests open
 * StandardMessageBoxes for real: WhenBoxOpens is set up first, then Show blocks in its modal loop
 * until the prepared callback closes the box.
 */
#include "errorhandler.h"
#include "fakemessageboxes.h"
#include "ioerror.h"
#include "messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace tavelin;
using tavelin::testsupport::FakeMessageBoxes;

namespace {

// Runs `inBox` on the first modal box that opens, once the event loop has shown it.
void WhenBoxOpens(const std::function<void(QMessageBox *)> &inBox)
{
    // On the heap because this function returns before any box exists. The timer outlives the call
    // and disposes of itself once it has found a box. `inBox` is copied into the lambda, but
    // whatever it captures by reference must live until the box has closed.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, inBox] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Also passes over an active modal widget that is not a QMessageBox, since the cast then
        // gives null. The timer simply tries again.
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Stopped before the callback runs, because that may process events and a further tick
        // would call it again. Deletion is deferred since the timer is still delivering its own
        // signal.
        poll->stop();
        poll->deleteLater();
        inBox(box);
    });
    poll->start();
}

} // namespace

class ErrorHandlerTest : public QObject {
    Q_OBJECT

private slots:
    // Checked after every test and data row, so a real box or a parent widget left behind fails
    // the test that left it.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The rows pin down when a full stop is added: when the last character sorts above '.' (0x2E).
    // Blank, '!', ')', ',' and '-' sort below and stay as they are. '/' is 0x2F, just above, and
    // so gets one, as do digits and Cyrillic letters.
    void messageText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "File not found"
                               << "File not found.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("blank at end") << "Ends in a blank "
                                      << "Ends in a blank ";
        QTest::newRow("closing parenthesis") << "Unknown extension (.xyz)"
                                             << "Unknown extension (.xyz)";
        QTest::newRow("exclamation sorts below") << "Stop!"
                                                 << "Stop!";
        QTest::newRow("comma sorts below") << "a,"
                                           << "a,";
        QTest::newRow("hyphen sorts below") << "a-"
                                            << "a-";
        QTest::newRow("slash sorts above") << "a/"
                                           << "a/.";
        QTest::newRow("digit") << "I/O error 32"
                               << "I/O error 32.";
        QTest::newRow("Cyrillic letter")
            << QString::fromUtf8("Ошибка") << QString::fromUtf8("Ошибка.");
        // Returned unchanged although "two" and "lines" both end in a letter: the message's last
        // character is the line break, 0x0A, which sorts below the full stop.
        QTest::newRow("line break at end") << "two\nlines\n"
                                           << "two\nlines\n";
        QTest::newRow("empty") << ""
                               << ".";
        // A file named on the lines after the message: the full stop closes the message, the
        // names stay as they are.
        QTest::newRow("file on the second line") << "File not found\n/srv/tavelin/questions.txt"
                                                 << "File not found.\n/srv/tavelin/questions.txt";
        QTest::newRow("record kept")
            << QString::fromUtf8("Disk full\n/mnt/share/results.txt\n"
                                 "Результат сохранён в файле /home/u/p.log")
            << QString::fromUtf8("Disk full.\n/mnt/share/results.txt\n"
                                 "Результат сохранён в файле /home/u/p.log");
        // The first line already ends in '.', which does not sort above itself, so no second one
        // is added before the file name.
        QTest::newRow("first line with its own stop") << "I/O error 1005 (EIO).\n/x"
                                                      << "I/O error 1005 (EIO).\n/x";
    }
    void messageText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorHandler::MessageText(message), shown);
    }

    void runShowsEachKindOfError_data()
    {
        QTest::addColumn<std::function<void()>>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("input/output error")
            << std::function<void()>([] { throw InOutError(IoCode::FileNotFound); })
            << "File not found.";
        // The path goes on a line of its own, and the full stop closes the message before it.
        QTest::newRow("input/output error on a file")
            << std::function<void()>([] { throw InOutError(IoCode::AccessDenied, "/srv/r.txt"); })
            << "File access denied.\n/srv/r.txt";
        QTest::newRow("engine error")
            << std::function<void()>([] { throw Error("Ошибка"); }) << QString::fromUtf8("Ошибка.");
        // The bytes from what() are read as UTF-8. The text ends in ')', so it also shows that the
        // full stop rule applies to foreign exceptions.
        QTest::newRow("other error in UTF-8")
            << std::function<void()>([] { throw std::runtime_error("Не открыть (код 5)"); })
            << QString::fromUtf8("Не открыть (код 5)");
        // An int has no message to show, so a fixed text stands in for it.
        QTest::newRow("not a std::exception")
            << std::function<void()>([] { throw 42; }) << "Unknown error.";
    }
    void runShowsEachKindOfError()
    {
        QFETCH(std::function<void()>, action);
        QFETCH(QString, text);
        FakeMessageBoxes boxes;
        ErrorHandler handler(boxes, "tavelin");
        QWidget parent;
        // Run catches whatever the action throws and answers false; the exception must not reach
        // this test. Exactly one box is then expected, owned by the widget passed in.
        QVERIFY(!handler.Run(&parent, action));
        QCOMPARE(boxes.shown().size(), 1u);
        const auto &box = boxes.shown().front();
        QCOMPARE(box.text, text);
        QCOMPARE(box.kind, MessageKind::Error);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.caption, QString("tavelin"));
        QCOMPARE(box.parent.data(), &parent);
    }

    void runEndsTheActionAtTheError()
    {
        FakeMessageBoxes boxes;
        ErrorHandler handler(boxes, "tavelin");
        int steps = 0;
        // The counter tells how far the action got: 1 after the throw, since the second increment
        // is skipped.
        const bool ended = handler.Run(nullptr, [&] {
            ++steps;
            throw InOutError(IoCode::AccessDenied);
            ++steps; // never reached
        });
        QVERIFY(!ended);
        QCOMPARE(steps, 1);
        // The same handler goes on working after an error. An action that ends normally gives true
        // and adds no box, so the total stays at 1.
        QVERIFY(handler.Run(nullptr, [&] { ++steps; }));
        QCOMPARE(steps, 2);
        QCOMPARE(boxes.shown().size(), 1u);
    }

    void defaultCaptionIsTheProgramFileName()
    {
        FakeMessageBoxes boxes;
        ErrorHandler handler(boxes);
        // The expected caption is the name of this test's executable, so renaming the build target
        // means changing it here.
        QCOMPARE(handler.caption(), QString("errorhandler_test"));
    }

    void laterShowsTheBoxOnceBackInTheEventLoop()
    {
        FakeMessageBoxes boxes;
        ErrorHandler handler(boxes, "tavelin");
        QWidget parent;
        QVERIFY(!handler.RunShowingLater(&parent, [] { throw InOutError(IoCode::DiskFull); }));
        // The error is already caught and reported as false, but no box may appear before control
        // is back in the event loop. QTRY_COMPARE then runs that loop until the box is recorded.
        // `parent` is still alive at that point, unlike in the next test.
        QVERIFY(boxes.shown().empty());
        QTRY_COMPARE(boxes.shown().size(), 1u);
        QCOMPARE(boxes.shown().front().text, QString("Disk full."));
        QCOMPARE(boxes.shown().front().parent.data(), &parent);
    }

    void laterWithItsParentGoneShowsNothing()
    {
        FakeMessageBoxes boxes;
        ErrorHandler handler(boxes, "tavelin");
        {
            QWidget parent;
            // The parent dies at the end of this block, before the event loop has had a chance to
            // show the box.
            handler.RunShowingLater(&parent, [] { throw InOutError(IoCode::DiskFull); });
        }
        // There is no event to wait for when nothing should happen, so a fixed 20 milliseconds
        // gives a pending box the time to appear.
        QTest::qWait(20);
        QVERIFY(boxes.shown().empty());
    }

    void fakeBoxesAnswerFromTheirQueue()
    {
        FakeMessageBoxes boxes;
        // Answers are taken in this order, one for each box that offers a choice.
        boxes.Queue({MessageAnswer::Ok, MessageAnswer::Cancel});
        QCOMPARE(boxes.Show(nullptr, MessageKind::Information, "Тест окончен"), MessageAnswer::Ok);
        QCOMPARE(boxes.pending(), 2); // a box with only OK takes nothing from the queue
        QCOMPARE(boxes.Show(nullptr, MessageKind::Confirmation, "?", MessageButtons::OkCancel),
                 MessageAnswer::Ok);
        QCOMPARE(boxes.Show(nullptr, MessageKind::Confirmation, "?", MessageButtons::OkCancel),
                 MessageAnswer::Cancel);
        QCOMPARE(boxes.unexpected(), 0);
        // The queue is empty by now: the box answers Cancel and is counted as unexpected, which
        // lets a test notice a question it did not plan for.
        QCOMPARE(boxes.Show(nullptr, MessageKind::Confirmation, "?", MessageButtons::OkCancel),
                 MessageAnswer::Cancel);
        QCOMPARE(boxes.unexpected(), 1);
        // No caption was passed to Show, so each follows from the kind of the box.
        QCOMPARE(boxes.shown().at(0).caption, QString("Information"));
        QCOMPARE(boxes.shown().at(1).caption, QString("Confirm"));
    }

    // The real boxes, driven through the modal loop.
    void standardBoxes_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("key");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::newRow("error, Enter")
            << MessageKind::Error << MessageButtons::Ok << "Error" << int(Qt::Key_Return)
            << MessageAnswer::Ok << QMessageBox::Critical;
        // A box with a single button has no Cancel to fall back on, so Escape answers Ok here.
        // With OkCancel, in the last row, the same key answers Cancel.
        QTest::newRow("information, Escape")
            << MessageKind::Information << MessageButtons::Ok << "Information"
            << int(Qt::Key_Escape) << MessageAnswer::Ok << QMessageBox::Information;
        QTest::newRow("confirmation, Enter is OK")
            << MessageKind::Confirmation << MessageButtons::OkCancel << "Confirm"
            << int(Qt::Key_Return) << MessageAnswer::Ok << QMessageBox::Question;
        QTest::newRow("confirmation, Escape is Cancel")
            << MessageKind::Confirmation << MessageButtons::OkCancel << "Confirm"
            << int(Qt::Key_Escape) << MessageAnswer::Cancel << QMessageBox::Question;
    }
    void standardBoxes()
    {
        QFETCH(MessageKind, kind);
        QFETCH(MessageButtons, buttons);
        QFETCH(QString, caption);
        QFETCH(int, key);
        QFETCH(MessageAnswer, answer);
        QFETCH(QMessageBox::Icon, icon);
        StandardMessageBoxes boxes;
        QString seenCaption;
        QStringList seenButtons;
        QString seenDefault;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // Must be set up before Show, which does not return until the box is closed. The callback
        // writes into the locals above, and they are compared only after that.
        WhenBoxOpens([&](QMessageBox *box) {
            seenCaption = box->windowTitle();
            seenIcon = box->icon();
            for (QAbstractButton *button : box->buttons()) {
                seenButtons << button->text();
            }
            // A box may have no default button; the empty text then fails the comparison with "OK"
            // instead of a null pointer being followed.
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            // Comes last, as the key closes the box and the callback must have read everything
            // from it by then.
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(boxes.Show(nullptr, kind, "text", buttons), answer);
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenIcon, icon);
        // The order of the buttons depends on the platform's style, so both sides are compared
        // alphabetically, "Cancel" before "OK".
        seenButtons.sort();
        const QStringList expectedButtons =
            buttons == MessageButtons::Ok ? QStringList{"OK"} : QStringList{"Cancel", "OK"};
        QCOMPARE(seenButtons, expectedButtons);
        QCOMPARE(seenDefault, QString("OK"));
    }

    void standardBoxClosedWithoutChoiceAnswersCancel()
    {
        StandardMessageBoxes boxes;
        // Closes the window itself, as its title bar button would, without pressing OK or Cancel.
        // A question left unanswered in this way must not count as agreement.
        WhenBoxOpens([](QMessageBox *box) { box->close(); });
        QCOMPARE(boxes.Show(nullptr, MessageKind::Confirmation, "Закончить тест?",
                            MessageButtons::OkCancel, "Own caption"),
                 MessageAnswer::Cancel);
    }
};

// The boxes are widgets, so the main() made here has to create a QApplication; QTEST_MAIN does so
// when Qt Widgets is in use.
QTEST_MAIN(ErrorHandlerTest)
#include "errorhandler_test.moc"
