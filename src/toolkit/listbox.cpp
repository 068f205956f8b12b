#include "listbox.h"

#include "text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace tavelin {

ListBox::ListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideNone);
    setMovement(QListView::Static);
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateGrid(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateGrid(); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { UpdateGrid(); });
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
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void ListBox::Clear()
{
    clear();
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
    if (event->button() == Qt::LeftButton) {
        emit listDoubleClicked();
    }
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    // With nothing selected, the first arrow key selects the entry under the caret (the first
    // one in a fresh list) instead of moving past it, as the classic list boxes do; Qt would
    // move on from a current entry that it never showed as selected.
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    if (arrow && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && count() > 0 &&
        ItemIndex() == -1) {
        SetItemIndex(currentRow() >= 0 ? currentRow() : 0);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace tavelin
