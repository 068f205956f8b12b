/*
 * Drives real Qt widgets from the toolkit (list, label, message boxes, font helpers) and compares
 * geometry, pixels, selection, signals and accessible texts with fixed values. Tests that need a
 * laid-out list build a ShownList, ask its Cell for rectangles and send mouse events to the list's
 * viewport or keys to the list itself. Label tests paint into a yellow image through Render, so
 * that a pixel which is no longer yellow was drawn by the widget. The font substitutes go in once
 * before the first test, and the widths and pixel comparisons that follow rely on them.
 */
#include "accessible.h"
#include "accessibleevents.h"
#include "fonts.h"
#include "listbox.h"
#include "messageboxes.h"
#include "textlabel.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>

using namespace tavelin;

namespace {

// A list of `count` entries "1", "2", ... in a window, shown, laid out by Qt.
struct ShownList {
    // The default size is what the literal numbers in the tests come from: 780 pixels in 4 columns
    // make 195 each, and 285 pixels at 20 per entry leave room for at most 14 entries in a column.
    // Changing it means changing those numbers too.
    explicit ShownList(int count, QSize size = {780, 285})
    {
        list = new ListBox(&window);
        list->setColumns(4);
        list->setItemHeight(20);
        list->setGeometry(QRect(QPoint(10, 10), size));
        // Text runs one ahead of the row: row 0 shows "1", row 9 shows "10". With a count of 0 the
        // list stays empty and the caller adds its own entries.
        for (int i = 1; i <= count; ++i) {
            list->Add(std::to_string(i));
        }
        window.resize(size + QSize(20, 20));
        window.show();
        // Cell positions and scroll bar visibility are read right after construction, so the
        // window has to be on screen with its layout settled first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setFocus();
        QCoreApplication::processEvents();
    }
    // The rectangle is in viewport coordinates and already takes scrolling into account. Mouse
    // events at these points therefore go to list->viewport(), not to the list.
    QRect Cell(int row) const { return list->visualRect(list->model()->index(row, 0)); }

    // The window owns the list as its child and deletes it when a ShownList goes out of scope, so
    // `list` is never deleted here.
    QWidget window;
    ListBox *list = nullptr;
};

// Paints a widget over yellow and returns the image, which is as large as the widget.
QImage Render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Qt::yellow);
    // DrawChildren without DrawWindowBackground keeps the widget's own window background out of
    // the image. With the default flags that background would cover the yellow, and the tests
    // could no longer tell drawn pixels from untouched ones.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the other slots, so each font a test creates is already looked
    // up with the substitutes in place.
    void initTestCase() { InstallFontSubstitutes(); }
    // Runs after every test, once per data row. Test windows live on the stack and are gone by
    // now, so a top-level widget still listed here has outlived its test.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // QtTest pairs a slot ending in _data with the slot of the same name and runs that one once
    // per row.
    void listColumnsAreAQuarterOfTheWidthPlusOne_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("column");
        QTest::newRow("780") << 780 << 195;
        QTest::newRow("773") << 773 << 193;
        // The row that shows the plus one: (3 + 1) / 4 is 1, where 3 / 4 would give a column of no
        // width. The wider rows come out the same either way, as 781 / 4 is 195 and 774 / 4 is
        // 193.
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
        // Taken from the viewport, since a frame or scroll bar would leave less than the list's
        // own height. If the second entry is not below the first, the result is 0 and the check
        // that follows stops the test before the number is used as a row.
        const int perColumn =
            shown.Cell(1).top() > shown.Cell(0).top() ? shown.list->viewport()->height() / 20 : 0;
        QVERIFY(perColumn > 1);
        QCOMPARE(shown.Cell(0).topLeft(), QPoint(0, 0));
        QCOMPARE(shown.Cell(1).topLeft(), QPoint(0, 20));
        // The first row that no longer fits starts the second column, at the top again and one
        // column width to the right.
        QCOMPARE(shown.Cell(perColumn).topLeft(), QPoint(195, 0));
        QCOMPARE(shown.Cell(0).width(), 195);
        // Thirty entries at 14 per column fill three of the four columns, so nothing has to
        // scroll.
        QVERIFY(!shown.list->horizontalScrollBar()->isVisible());
    }

    void listScrollsSidewaysWhenTheEntriesNeedMoreColumns()
    {
        // With at most 14 entries per column, 200 need at least 15 columns where four are visible.
        ShownList shown(200);
        QVERIFY(shown.list->horizontalScrollBar()->isVisible());
        QVERIFY(!shown.list->verticalScrollBar()->isVisible());
        const int last = shown.list->count() - 1;
        // The last entry lies far to the right of the visible part until the list scrolls; its
        // cell is then read again at the new scroll position.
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
        // Whichever arrow comes first, even Up or Right, lands on row 0 rather than moving from an
        // imagined current row. Only the next Down moves on to row 1.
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
        // Aims at another row than the single click did, so the index also shows that a
        // double-click moves the selection before it is counted.
        QTest::mouseDClick(shown.list->viewport(), Qt::LeftButton, {}, shown.Cell(4).center());
        QCOMPARE(shown.list->ItemIndex(), 4);
        QCOMPARE(doubles.count(), 1);
        // Where no entry is (below the last one, in an empty column): the selection stays and
        // the double-click answers nothing, since it was not aimed at the selected entry.
        for (const QPoint nowhere : {shown.Cell(9).center() + QPoint(0, 100),
                                     shown.Cell(0).center() + QPoint(3 * 195, 0)}) {
            // Confirms that the point really misses every entry. The second one, for instance, has
            // x = 97 + 585 = 682, inside the fourth column, while ten entries fill only the first.
            QVERIFY(!shown.list->indexAt(nowhere).isValid());
            QTest::mouseDClick(shown.list->viewport(), Qt::LeftButton, {}, nowhere);
            QCOMPARE(shown.list->ItemIndex(), 4);
            QCOMPARE(doubles.count(), 1);
        }
    }

    // Entries touch: every pixel of a column down to its last entry belongs to an entry, from
    // the column's left edge to its right one, and is drawn as that entry when selected.
    void everyPixelOfAColumnBelongsToAnEntry()
    {
        ShownList shown(30);
        ListBox &list = *shown.list;
        const int perColumn = list.viewport()->height() / 20;
        QCOMPARE(shown.Cell(perColumn).left(), 195);
        for (int row = 0; row < list.count(); ++row) {
            const QRect cell = shown.Cell(row);
            // Integer division gives the column and the remainder the place in it. With 14 entries
            // per column, row 15 is expected at x = 15 / 14 * 195 = 195 and y = 15 % 14 * 20 = 20.
            QCOMPARE(cell, QRect(row / perColumn * 195, row % perColumn * 20, 195, 20));
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                // Left edge, middle and right edge stand for the whole pixel row, which keeps the
                // number of lookups small while both borders with the neighbouring columns are
                // still covered.
                for (const int x : {cell.left(), cell.center().x(), cell.right()}) {
                    QCOMPARE(list.indexAt({x, y}).row(), row);
                }
            }
        }
        // Clicked as a pupil clicks: the bottom pixel row of each entry, and the two rows that
        // lay between entries when entries were as high as their text.
        for (int row = 0; row < perColumn; ++row) {
            for (const int dy : {19, 18, 0}) {
                // Without this detour the entry would already be selected from the previous
                // offset, and a click that hit nothing would still pass. The remainder wraps the
                // last row to row 0, so the aimed entry stays inside the first column.
                const int aimed = (row + 1) % perColumn; // a different entry before each click
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, shown.Cell(aimed).center());
                const QPoint point(shown.Cell(row).left() + 40, shown.Cell(row).top() + dy);
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, point);
                QVERIFY2(list.ItemIndex() == row,
                         qPrintable(QString("row %1, pixel row %2").arg(row).arg(point.y())));
            }
        }
        // The highlight fills the entry's whole cell.
        list.SetItemIndex(1);
        // ShownList gave the list the focus; it is taken away here because the colour compared
        // below comes from the palette's Inactive group.
        list.clearFocus();
        const QImage image = list.viewport()->grab().toImage();
        const QColor highlight = list.palette().color(QPalette::Inactive, QPalette::Highlight);
        // Row 1 covers y from 20 to 39, so these are its first and last pixel rows. At x = 190 the
        // point is near the right edge of the 195 pixel column, well clear of the short text "2".
        for (const int y : {20, 39}) {
            QCOMPARE(image.pixelColor(190, y), highlight);
        }
    }

    // The width of a column is the window's; an entry that does not fit is cut with an
    // ellipsis and shows its whole text as a tool tip, and a whole one shows none.
    void anEntryCutShortShowsItsWholeTextAsAToolTip()
    {
        ShownList shown(0);
        QFont font("MS Sans Serif"); // as the test window's list, 12 points at 96 pixels per inch
        font.setPixelSize(16);
        font.setBold(true);
        shown.list->setFont(font);
        const QString whole = QString::fromUtf8("Северный Ледовитый океан");
        shown.list->addItem(whole);
        shown.list->addItem(QString::fromUtf8("Азия"));
        QCOMPARE(shown.list->columnWidth(), 195);
        // Sends the help event straight to the viewport instead of resting the mouse there, so no
        // hover delay is involved. The event carries both the local point, which picks the entry,
        // and the global one, which places the tip.
        const auto askTip = [&](int row) {
            const QPoint point = shown.Cell(row).center();
            QHelpEvent help(QEvent::ToolTip, point, shown.list->viewport()->mapToGlobal(point));
            QCoreApplication::sendEvent(shown.list->viewport(), &help);
        };
        // The entry that fits is asked first, while no tip is up, so a tip seen here could only be
        // its own.
        askTip(1);
        QVERIFY(!QToolTip::isVisible());
        askTip(0);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), whole);
        askTip(1);
        // Qt takes a tip down after a short delay rather than at once, so this check has to retry
        // while events run.
        QTRY_VERIFY(!QToolTip::isVisible());
        // Drawn with an ellipsis, not clipped mid-letter.
        QVERIFY(shown.list->fontMetrics().horizontalAdvance(whole) > 195);
    }

    void listTakesWindows1251Entries()
    {
        ListBox list;
        list.Add("\xC4\xE0"); // "Да"
        list.Add("");
        QCOMPARE(list.count(), 2);
        // The entry went in as single Windows-1251 bytes, 0xC4 and 0xE0, and has to come out as
        // the same two letters in Unicode.
        QCOMPARE(list.item(0)->text(), QString::fromUtf8("Да"));
        list.SetItemIndex(1);
        QCOMPARE(list.ItemIndex(), 1);
        list.Clear();
        QCOMPARE(list.count(), 0);
        // Clearing drops the selection too: the index goes from 1 back to -1 instead of pointing
        // past the end.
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
        // The label's picture is compared pixel for pixel with one painted by hand, so size, fill
        // colour, font and pen must all match. A difference then comes from the text alone.
        const QImage shown = Render(label);

        QImage plain(label.size(), QImage::Format_RGB32);
        plain.fill(Qt::yellow);
        QPainter painter(&plain);
        painter.setFont(label.font());
        painter.setPen(label.palette().color(QPalette::WindowText));
        // The reference uses the label's own flags minus the mnemonic one, so an ampersand in
        // `drawnLike` is painted as it stands. "&AB" must differ from plain "AB" because its A
        // carries an underline.
        painter.drawText(label.rect(), TextLabel::kTextFlags & ~Qt::TextShowMnemonic, drawnLike);
        painter.end();
        QCOMPARE(shown == plain, same);
    }

    // A screen reader reads the label's text as it shows, and hears each new text.
    void labelReadsAsItShows()
    {
        // Has to come before the query below, as Qt asks the installed factories when it first
        // creates an interface for a widget.
        InstallAccessibleInterfaces();
        TextLabel label;
        label.setText("A&&B &C");
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QCOMPARE(face->text(QAccessible::Name), QString("A&B C"));
        // Created after the first text is set, so the counts start from zero with the change to
        // "D".
        tavelin::testsupport::AccessibleEvents events;
        label.setText("D");
        QCOMPARE(face->text(QAccessible::Name), QString("D"));
        QCOMPARE(events.Count(&label, QAccessible::NameChanged), 1);
        label.setText("D");
        // Setting the same text again announces nothing, and the count stays at 1.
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
        // Show blocks in the box's own event loop, so the box can be inspected only from a timer
        // running inside that loop. The findings go into locals and are compared after Show
        // returns.
        connect(&look, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            // The timer may fire before the box is up; such a round does nothing and the next one
            // comes 10 milliseconds later.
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
            // Return presses the box's button and ends the modal loop. Without it Show would never
            // return.
            QTest::keyClick(box, Qt::Key_Return);
        });
        look.start();
        boxes.Show(nullptr, MessageKind::Information, QString::fromUtf8("Ваш результат: 7"));
        // No caption is passed to Show, so this one follows from the message kind.
        QCOMPARE(name, QString("Information"));
        QCOMPARE(role, int(QAccessible::AlertMessage));
        QCOMPARE(texts, QStringList{QString::fromUtf8("Ваш результат: 7")});
    }

    // The text starts at the top edge, wraps between words, and what falls below the label's
    // height is cut; the background shows everywhere else.
    void labelWrapsFromTheTopAndIsCut()
    {
        const QString text = "wide wide wide wide wide wide wide wide";
        // Paints a fresh label of the given height on a 200 by 300 parent. The parent owns the
        // label, and only the image leaves the lambda. The parent's extra height shows whether
        // text runs out below the label.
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
        // Cutting must not move or rescale anything: the 40 rows that both labels have are
        // identical.
        QCOMPARE(shortOne.copy(0, 0, 200, 40), tall.copy(0, 0, 200, 40));
        // True when a pixel in rows `top` up to but not including `bottom` differs from the yellow
        // fill, over the full image width.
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
        // QFontInfo tells the family that is actually used, where QFont::family() would only
        // repeat the requested name. The Liberation fonts must therefore be available where this
        // runs.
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
        // Has no font of its own and so shows whether the converted size of the window reaches
        // children that inherit it.
        auto *inherits = new QWidget(&window);
        UseDescribedPixelSizes(&window);
        // Pixels are points times 96 / 72, rounded: 8 points make 10.67 and so 11, 24 make 32 and
        // 12 make 16.
        QCOMPARE(window.font().pixelSize(), 11);
        QCOMPARE(inherits->font().pixelSize(), 11);
        QCOMPARE(label->font().pixelSize(), 32);
        QVERIFY(label->font().bold());
        QCOMPARE(list->font().pixelSize(), 16);
        // Only the size is converted. The requested family name and the bold weight stay as they
        // were set.
        QCOMPARE(list->font().family(), QString("MS Sans Serif"));
    }
};

// Provides main() with an application object. As the test class is defined in this source file,
// its moc output is included right after.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
