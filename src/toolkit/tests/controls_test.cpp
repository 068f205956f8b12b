#include "accessible.h"
#include "accessibleevents.h"
#include "fonts.h"
#include "listbox.h"
#include "messageboxes.h"
#include "textlabel.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tavelin;

namespace {

// A list of `count` entries "1", "2", ... in a window, shown, laid out by Qt.
struct ShownList {
    explicit ShownList(int count, QSize size = {780, 285})
    {
        list = new ListBox(&window);
        list->setColumns(4);
        list->setItemHeight(20);
        list->setGeometry(QRect(QPoint(10, 10), size));
        for (int i = 1; i <= count; ++i) {
            list->Add(std::to_string(i));
        }
        window.resize(size + QSize(20, 20));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setFocus();
        QCoreApplication::processEvents();
    }
    QRect Cell(int row) const { return list->visualRect(list->model()->index(row, 0)); }

    QWidget window;
    ListBox *list = nullptr;
};

QImage Render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::yellow);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallFontSubstitutes(); }
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void listColumnsAreAQuarterOfTheWidthPlusOne_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column");
        QTest::newRow("780") << 780 << 195;
        QTest::newRow("773") << 773 << 193;
        QTest::newRow("3") << 3 << 1;
    }
    void listColumnsAreAQuarterOfTheWidthPlusOne()
    {
        QFETCH(int, width);
        QFETCH(int, column);
        ListBox list;
        list.setColumns(4);
        list.resize(width, 100);
        QCOMPARE(list.columnWidth(), column);
    }

    void listRunsDownOneColumnThenTheNext()
    {
        ShownList shown(30);
        const int perColumn =
            shown.Cell(1).top() > shown.Cell(0).top() ? shown.list->viewport()->height() / 20 : 0;
        QVERIFY(perColumn > 1);
        QCOMPARE(shown.Cell(0).topLeft(), QPoint(0, 0));
        QCOMPARE(shown.Cell(1).topLeft(), QPoint(0, 20));
        QCOMPARE(shown.Cell(perColumn).topLeft(), QPoint(195, 0));
        QCOMPARE(shown.Cell(0).width(), 195);
        QVERIFY(!shown.list->horizontalScrollBar()->isVisible());
    }

    void listScrollsSidewaysWhenTheEntriesNeedMoreColumns()
    {
        ShownList shown(200);
        QVERIFY(shown.list->horizontalScrollBar()->isVisible());
        QVERIFY(!shown.list->verticalScrollBar()->isVisible());
        const int last = shown.list->count() - 1;
        shown.list->scrollToItem(shown.list->item(last));
        QVERIFY(shown.list->viewport()->rect().contains(shown.Cell(last)));
    }

    void freshListHasNoSelectionAndTheFirstArrowSelectsEntryOne_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("down") << int(Qt::Key_Down);
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("right") << int(Qt::Key_Right);
    }
    void freshListHasNoSelectionAndTheFirstArrowSelectsEntryOne()
    {
        QFETCH(int, key);
        ShownList shown(10);
        QCOMPARE(shown.list->ItemIndex(), -1);
        QTest::keyClick(shown.list, Qt::Key(key));
        QCOMPARE(shown.list->ItemIndex(), 0);
        QTest::keyClick(shown.list, Qt::Key_Down);
        QCOMPARE(shown.list->ItemIndex(), 1);
    }

    void clickSelectsAndDoubleClickIsSignalled()
    {
        ShownList shown(10);
        QSignalSpy doubles(shown.list, &ListBox::listDoubleClicked);
        const QPoint third = shown.Cell(2).center();
        QTest::mouseClick(shown.list->viewport(), Qt::LeftButton, {}, third);
        QCOMPARE(shown.list->ItemIndex(), 2);
        QCOMPARE(doubles.count(), 0);
        QTest::mouseDClick(shown.list->viewport(), Qt::LeftButton, {}, shown.Cell(4).center());
        QCOMPARE(shown.list->ItemIndex(), 4);
        QCOMPARE(doubles.count(), 1);
        // Below the entries: the selection stays, the double-click still counts.
        QTest::mouseDClick(shown.list->viewport(), Qt::LeftButton, {},
                           shown.Cell(9).center() + QPoint(0, 100));
        QCOMPARE(shown.list->ItemIndex(), 4);
        QCOMPARE(doubles.count(), 2);
    }

    void listTakesWindows1251Entries()
    {
        ListBox list;
        list.Add("\xC4\xE0"); // "Да"
        list.Add("");
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.item(0)->text(), QString::fromUtf8("Да"));
        list.SetItemIndex(1);
        QCOMPARE(list.ItemIndex(), 1);
        list.Clear();
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.ItemIndex(), -1);
    }

    // "&x" draws x underlined, "&&" one ampersand, like a label with the plain text would.
    void labelMnemonics_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("drawnLike");
        QTest::addColumn<bool>("same");
        QTest::newRow("double ampersand") << "A&&B"
                                          << "A&B" << true;
        QTest::newRow("ampersand underlines") << "&AB"
                                              << "AB" << false;
        QTest::newRow("plain") << "AB"
                               << "AB" << true;
    }
    void labelMnemonics()
    {
        QFETCH(QString, caption);
        QFETCH(QString, drawnLike);
        QFETCH(bool, same);
        TextLabel label;
        label.setFont(QFont("Times New Roman", 24, QFont::Bold));
        label.resize(200, 60);
        label.setText(caption);
        const QImage shown = Render(label);

        QImage plain(label.size(), QImage::Format_RGB32);
        plain.fill(Qt::yellow);
        QPainter painter(&plain);
        painter.setFont(label.font());
        painter.setPen(label.palette().color(QPalette::WindowText));
        painter.drawText(label.rect(), TextLabel::kTextFlags & ~Qt::TextShowMnemonic, drawnLike);
        painter.end();
        QCOMPARE(shown == plain, same);
    }

    // A screen reader reads the label's text as it shows, and hears each new text.
    void labelReadsAsItShows()
    {
        InstallAccessibleInterfaces();
        TextLabel label;
        label.setText("A&&B &C");
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QCOMPARE(face->text(QAccessible::Name), QString("A&B C"));
        tavelin::testsupport::AccessibleEvents events;
        label.setText("D");
        QCOMPARE(face->text(QAccessible::Name), QString("D"));
        QCOMPARE(events.Count(&label, QAccessible::NameChanged), 1);
        label.setText("D");
        QCOMPARE(events.Count(&label, QAccessible::NameChanged), 1);
    }

    // The message box of the score reads its caption as its name and its text as a static
    // text inside it.
    void messageBoxReadsItsText()
    {
        StandardMessageBoxes boxes;
        QString name;
        int role = 0;
        QStringList texts;
        QTimer look;
        look.setInterval(10);
        connect(&look, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible()) {
                return;
            }
            look.stop();
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(box);
            name = face->text(QAccessible::Name);
            role = face->role();
            for (int i = 0; i < face->childCount(); ++i) {
                if (face->child(i)->role() == QAccessible::StaticText) {
                    texts << face->child(i)->text(QAccessible::Name);
                }
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        look.start();
        boxes.Show(nullptr, MessageKind::Information, QString::fromUtf8("Ваш результат: 7"));
        QCOMPARE(name, QString("Information"));
        QCOMPARE(role, int(QAccessible::AlertMessage));
        QCOMPARE(texts, QStringList{QString::fromUtf8("Ваш результат: 7")});
    }

    // The text starts at the top edge, wraps between words, and what falls below the label's
    // height is cut; the background shows everywhere else.
    void labelWrapsFromTheTopAndIsCut()
    {
        const QString text = "wide wide wide wide wide wide wide wide";
        const auto render = [&](int height) {
            QWidget back;
            back.resize(200, 300);
            auto *label = new TextLabel(&back);
            label->setFont(QFont("Times New Roman", 24, QFont::Bold));
            label->setGeometry(0, 0, 200, height);
            label->setText(text);
            return Render(back);
        };
        const QImage tall = render(200);
        const QImage shortOne = render(40);
        QCOMPARE(shortOne.copy(0, 0, 200, 40), tall.copy(0, 0, 200, 40));
        const auto ink = [](const QImage &image, int top, int bottom) {
            for (int y = top; y < bottom; ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (image.pixelColor(x, y) != QColor(Qt::yellow)) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(ink(tall, 0, 40));
        QVERIFY(ink(tall, 40, 200));      // the text wrapped onto more lines
        QVERIFY(!ink(shortOne, 40, 300)); // ... which the short label cuts off
        QVERIFY(!ink(tall, 200, 300));
        QCOMPARE(tall.pixelColor(0, 0), QColor(Qt::yellow)); // no background of its own
    }

    void labelDoubleClickIsSignalled()
    {
        TextLabel label;
        label.resize(50, 20);
        QSignalSpy doubles(&label, &TextLabel::doubleClicked);
        QTest::mouseDClick(&label, Qt::LeftButton);
        QCOMPARE(doubles.count(), 1);
    }

    void classicFacesMapOntoLiberation_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("shownAs");
        QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                       << "Liberation Sans";
        QTest::newRow("Times New Roman") << "Times New Roman"
                                         << "Liberation Serif";
    }
    void classicFacesMapOntoLiberation()
    {
        QFETCH(QString, family);
        QFETCH(QString, shownAs);
        QCOMPARE(QFontInfo(QFont(family, 12)).family(), shownAs);
    }

    void describedPointSizesBecomePixelSizes()
    {
        QWidget window;
        window.setFont(QFont("MS Sans Serif", 8));
        auto *label = new TextLabel(&window);
        label->setFont(QFont("Times New Roman", 24, QFont::Bold));
        auto *list = new ListBox(&window);
        QFont listFont("MS Sans Serif", 12);
        listFont.setBold(true);
        list->setFont(listFont);
        auto *inherits = new QWidget(&window);
        UseDescribedPixelSizes(&window);
        QCOMPARE(window.font().pixelSize(), 11);
        QCOMPARE(inherits->font().pixelSize(), 11);
        QCOMPARE(label->font().pixelSize(), 32);
        QVERIFY(label->font().bold());
        QCOMPARE(list->font().pixelSize(), 16);
        QCOMPARE(list->font().family(), QString("MS Sans Serif"));
    }
};

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
