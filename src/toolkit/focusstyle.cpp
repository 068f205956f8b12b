/*
 * Draws a focus ring on top of whatever the application's style paints. A proxy style hands each
 * drawing call to its base first and then, if the option is both focused and enabled, adds the
 * ring, so the base cannot paint over it. Text fields, drop-down lists, buttons and item views
 * reach it through different style calls, hence the three overrides.
 */
#include "focusstyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace tavelin {
namespace {

constexpr int kRingWidth = 2;
constexpr int kButtonInset = 3; // inside a button's bevel and its default ring

void DrawRing(QPainter *painter, const QRect &outer, const QPalette &palette)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette.color(QPalette::Active, QPalette::WindowText));
    const QRect r = outer.normalized();
    const int w = kRingWidth;
    // The top and bottom bars span the full width and the side bars fit between them.
    // QRect::bottom() is the last row inside: for rows 0 to 19 it is 19, so the lower bar starts
    // at 18 and covers 18 and 19.
    painter->drawRect(r.left(), r.top(), r.width(), w);
    painter->drawRect(r.left(), r.bottom() - w + 1, r.width(), w);
    painter->drawRect(r.left(), r.top() + w, w, r.height() - 2 * w);
    painter->drawRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w);
    painter->restore();
}

bool Focused(const QStyleOption *option)
{
    return option != nullptr && option->state.testFlag(QStyle::State_HasFocus) &&
           option->state.testFlag(QStyle::State_Enabled);
}

class FocusStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // The edit field inside a drop-down list is left out, as drawComplexControl rings the
        // whole list.
        if (element == PE_PanelLineEdit && Focused(option) && widget != nullptr &&
            !widget->inherits("QComboBox") && !widget->parentWidget()->inherits("QComboBox")) {
            DrawRing(painter, option->rect, option->palette);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox && Focused(option)) {
            DrawRing(painter, option->rect, option->palette);
        }
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (!Focused(option)) {
            return;
        }
        if (element == CE_PushButton) {
            const int inset = kButtonInset;
            DrawRing(painter, option->rect.adjusted(inset, inset, -inset, -inset), option->palette);
        } else if (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView *>(widget)) {
            DrawRing(painter, option->rect, option->palette);
        }
    }
};

} // namespace

void UseVisibleFocus()
{
    // A second call would otherwise wrap the proxy in another one.
    if (dynamic_cast<FocusStyle *>(QApplication::style()) != nullptr) {
        return;
    }
    // The base is a new instance made by name, because setStyle deletes the application's previous
    // style. The proxy owns its base.
    QStyle *base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new FocusStyle(base));
}

} // namespace tavelin
