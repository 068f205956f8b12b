#pragma once

#include <QAbstractItemDelegate>

namespace tavelin {

// Draws list rows of one fixed height the plain way: the row filled with the background (the
// highlight when selected) and the entry's text written at the row's top, 2 pixels in.
class FixedRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit FixedRowDelegate(int rowHeight, QObject *parent = nullptr)
        : QAbstractItemDelegate(parent), m_rowHeight(rowHeight)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static constexpr int kTextIndent = 2;

private:
    int m_rowHeight = 16;
};

} // namespace tavelin
