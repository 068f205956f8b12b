/*
 * Paints a row without the style's item drawing: palette and font come from the view's option, the
 * text from the model, and only the height and indent are the delegate's own.
 */
#include "fixedrowdelegate.h"

#include <QPainter>
#include <QStyleOptionViewItem>

namespace tavelin {

void FixedRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette::ColorGroup group =
        option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    // The view reuses one painter for its rows, so pen and font are put back afterwards.
    painter->save();
    painter->fillRect(option.rect,
                      option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QRect textRect = option.rect.adjusted(kTextIndent, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize FixedRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // Room for the indent on both sides: text 40 pixels wide asks for 44.
    return QSize(width + 2 * kTextIndent, m_rowHeight);
}

} // namespace tavelin
