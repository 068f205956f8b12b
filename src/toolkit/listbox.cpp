#include "listbox.h"

#include "text.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

namespace tavelin {

namespace {

// Each entry as large as its cell of the grid, a column wide and a row high: Qt would size it
// to its text, and leave a strip between the rows that belongs to no entry.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(ListBox *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {std::max(m_list->columnWidth(), 1), m_list->itemHeight()};
    }

    // Whether the entry's text is longer than the style can write in its cell.
    bool Elided(QStyleOptionViewItem option, const QModelIndex &index) const
    {
        initStyleOption(&option, index);
        const QWidget *widget = option.widget;
        QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
        // The style writes the text this far in from either side of its rectangle.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        return option.fontMetrics.horizontalAdvance(option.text) > text.width() - 2 * margin;
    }

private:
    ListBox *m_list;
};

} // namespace

ListBox::ListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideRight);
    setItemDelegate(new EntryDelegate(this));
    setMovement(QListView::Static);
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateGrid(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateGrid(); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { UpdateGrid(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &, const QItemSelection &deselected) {
                KeepSelection(deselected);
            });
    UpdateGrid();
}

ListBox::~ListBox()
{
    // The list's own destructor empties the model after this part is gone.
    disconnect(model(), nullptr, this, nullptr);
}

void ListBox::setColumns(int columns)
{
    m_columns = std::max(columns, 0);
    UpdateGrid();
}

void ListBox::setItemHeight(int height)
{
    m_itemHeight = std::max(height, 1);
    UpdateGrid();
}

int ListBox::columnWidth() const
{
    if (m_columns == 0) {
        return viewport()->width();
    }
    return (width() + 1) / m_columns;
}

void ListBox::UpdateGrid()
{
    setFlow(QListView::TopToBottom);
    setResizeMode(QListView::Adjust);
    if (m_columns == 0) {
        setWrapping(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setWrapping(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Qt keeps room for a sideways scroll bar that may be needed; a classic list box has
        // as many rows as its height holds until the entries overflow its columns.
        const int rows = std::max(1, (height() - 2 * frameWidth()) / m_itemHeight);
        const bool fits = count() <= rows * m_columns;
        setHorizontalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    setGridSize(QSize(std::max(columnWidth(), 1), m_itemHeight));
}

int ListBox::ItemIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return -1;
    }
    return selected.first().row();
}

void ListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        m_clearing = true;
        clearSelection();
        m_clearing = false;
        return;
    }
    const bool caretStays = currentRow() == index;
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    // Qt gives the focus to an entry only as the caret moves onto it: the first selection in a
    // fresh list, whose caret already stands on its first entry, would be heard as nothing.
    if (caretStays) {
        FocusCurrentEntry();
    }
}

void ListBox::FocusCurrentEntry()
{
    if (!hasFocus() || currentRow() < 0 || !QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(currentRow());
    QAccessible::updateAccessibility(&event);
    m_listFocusTold = false;
}

void ListBox::PresentAgain()
{
    if (!hasFocus() || !QAccessible::isActive()) {
        return;
    }
    // A screen reader takes news of a focus on the object it is on already for no change: where
    // its last news was of the list itself, not of an entry (an answer kept from the question
    // before), it would say nothing. The list's accessible object is made anew then, which a
    // screen reader meets as a new object with the focus. (Not every time: coming from an entry
    // of the list it was, a screen reader would name the window again before the list.)
    if (m_listFocusTold) {
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(this)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
        }
    }
    QAccessibleEvent event(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
    m_listFocusTold = true;
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListWidget::currentChanged(current, previous);
    // Qt tells that the new entry has the focus.
    if (current.isValid() && hasFocus()) {
        m_listFocusTold = false;
    }
}

void ListBox::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    m_listFocusTold = true; // Qt tells of the list itself next
    // Back in the list, the pupil hears which entry is chosen, as on a move to it; the list
    // alone would say only its name and size.
    if (ItemIndex() >= 0 && ItemIndex() == currentRow()) {
        QTimer::singleShot(0, this, [this] { FocusCurrentEntry(); });
    }
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex &index,
                                                              const QEvent *event) const
{
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (ItemIndex() == -1) {
        return command;
    }
    // Qt's single selection lets Ctrl+click and Ctrl+Space deselect the entry, and a press on
    // no entry clear the selection; here a choice, once made, can only be changed.
    const bool deselects =
        command.testAnyFlags(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle);
    const bool clearsOnly = command.testFlag(QItemSelectionModel::Clear) && !index.isValid();
    return deselects || clearsOnly ? QItemSelectionModel::NoUpdate : command;
}

void ListBox::KeepSelection(const QItemSelection &deselected)
{
    // Whatever way the pupil's action took, it does not leave the list without a choice.
    if (m_clearing || deselected.isEmpty() || selectionModel()->hasSelection()) {
        return;
    }
    const QModelIndex previous = deselected.indexes().value(0);
    if (previous.isValid()) {
        selectionModel()->select(previous, QItemSelectionModel::ClearAndSelect);
    }
}

void ListBox::Clear()
{
    m_clearing = true;
    clear();
    m_clearing = false;
}

void ListBox::Add(std::string_view entry)
{
    addItem(FromCp1251(entry));
}

void ListBox::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    UpdateGrid();
}

void ListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        emit listDoubleClicked();
    }
}

bool ListBox::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip) {
        return QListWidget::viewportEvent(event);
    }
    // The whole text of an entry cut short by its column; nothing over an entry shown whole.
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    const auto *delegate = static_cast<const EntryDelegate *>(itemDelegate());
    if (index.isValid() && delegate->Elided(option, index)) {
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                           option.rect);
    } else {
        QToolTip::hideText();
    }
    return true;
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    // With nothing selected, the first arrow key selects the entry under the caret (the first
    // one in a fresh list) instead of moving past it, as the classic list boxes do; Qt would
    // move on from a current entry that it never showed as selected.
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    const bool moves = arrow || key == Qt::Key_Home || key == Qt::Key_End ||
                       key == Qt::Key_PageUp || key == Qt::Key_PageDown;
    if (arrow && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && count() > 0 &&
        ItemIndex() == -1) {
        SetItemIndex(currentRow() >= 0 ? currentRow() : 0);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
    // The keys that move the caret select where it lands, also when it stays where it was
    // (Home on the first entry) or moves with Ctrl held, which in Qt moves the caret alone.
    if (moves && currentRow() >= 0 && currentRow() != ItemIndex()) {
        SetItemIndex(currentRow());
    }
}

} // namespace tavelin
