#pragma once

#include "answerlisttarget.h"

#include <QListWidget>

namespace tavelin {

// A list box of single selection whose entries can run down several columns, as the classic
// list boxes do: each column is (width + 1) / columns pixels wide, entries fill one column and
// then the next, and the list scrolls sideways. The engine fills it as its answer list.
//
// Its keyboard and mouse follow the classic list box too: the arrows, Home, End and the page
// keys select the entry they land on, and once an entry is selected the pupil can choose
// another but not none (no Ctrl+click or Ctrl+Space clears it); only the program clears it.
//
// Entries touch: each fills its row of ItemHeight pixels across its whole column, so that every
// pixel of a column down to the last entry belongs to an entry. An entry wider than its column
// ends in an ellipsis and shows its whole text as a tool tip.
class ListBox : public QListWidget, public AnswerListTarget {
    Q_OBJECT
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemHeight READ itemHeight WRITE setItemHeight)

public:
    explicit ListBox(QWidget *parent = nullptr);
    ~ListBox() override;

    int columns() const { return m_columns; }
    // 0 is one column as wide as the list, scrolling up and down.
    void setColumns(int columns);
    int itemHeight() const { return m_itemHeight; }
    void setItemHeight(int height);
    // The width of one column now.
    int columnWidth() const;

    // The selected entry, or -1 when none is selected.
    int ItemIndex() const;
    // -1 clears the selection.
    void SetItemIndex(int index);

    // Has a screen reader present the list anew, as if the focus had just come to it: its
    // name and description. For a list with the focus whose description has changed (a new
    // question over the same answers).
    void PresentAgain();

    QItemSelectionModel::SelectionFlags
    selectionCommand(const QModelIndex &index, const QEvent *event = nullptr) const override;

    // AnswerListTarget: entries arrive as Windows-1251 text.
    void Clear() override;
    void Add(std::string_view entry) override;

signals:
    // A double-click on an entry, after its first click has selected it. A double-click where
    // no entry is answers nothing: the entry selected before is not the one the pupil aimed at.
    void listDoubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void UpdateGrid();
    void KeepSelection(const QItemSelection &deselected);
    // Tells assistive technology that the entry under the caret has the focus.
    void FocusCurrentEntry();

    int m_columns = 0;
    int m_itemHeight = 16;
    bool m_clearing = false; // the program itself is clearing the selection
    // The last news of the focus for assistive technology was of the list itself, not of one
    // of its entries.
    bool m_listFocusTold = false;
};

} // namespace tavelin
