/*
 * Maps font families to substitutes and converts point sizes to fixed pixel sizes throughout a
 * widget tree.
 */
#include "fonts.h"

#include <QFont>
#include <QWidget>

namespace tavelin {

namespace {

constexpr double kDescribedDpi = 96.0;

void UsePixelSize(QWidget *widget)
{
    // Widgets that merely inherit their font are left to follow their parent.
    if (!widget->testAttribute(Qt::WA_SetFont)) {
        return;
    }
    QFont font = widget->font();
    // A font already sized in pixels reports -1 here, so a repeated call changes nothing.
    if (font.pointSizeF() <= 0) {
        return;
    }
    // A point is 1/72 inch: 10 points give 13.33, rounded to 13 pixels.
    font.setPixelSize(qRound(font.pointSizeF() * kDescribedDpi / 72.0));
    widget->setFont(font);
}

} // namespace

void InstallFontSubstitutes()
{
    const auto substitute = [](const QString &family, const QString &with) {
        if (!QFont::substitutes(family).contains(with)) {
            QFont::insertSubstitution(family, with);
        }
    };
    substitute(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    substitute(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

void UseDescribedPixelSizes(QWidget *root)
{
    UsePixelSize(root);
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        UsePixelSize(child);
    }
}

} // namespace tavelin
