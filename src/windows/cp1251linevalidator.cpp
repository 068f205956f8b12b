/*
 * Judges text by code point: validate either accepts the input or returns Invalid, never
 * Intermediate, so a QLineEdit keeps its old text, and leaves the reason in m_lastRefusal for
 * TakeRefusal to collect.
 */
#include "cp1251linevalidator.h"

#include "cp1251.h"

namespace tavelin {
namespace {

bool IsControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

bool IsLineBreak(char32_t codePoint)
{
    return codePoint == U'\n' || codePoint == U'\r' || codePoint == 0x0B || codePoint == 0x0C ||
           codePoint == 0x85 || codePoint == 0x2028 || codePoint == 0x2029;
}

} // namespace

bool Cp1251LineValidator::IsAcceptable(QStringView text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        if (IsControl(codePoint) || !UnicodeToCp1251(codePoint))
            return false;
    }
    return true;
}

QString Cp1251LineValidator::RefusalReason(QStringView text)
{
    // toUcs4 joins surrogate pairs, so an emoji is one code point and is quoted whole in the
    // reason.
    for (const char32_t codePoint : text.toUcs4()) {
        // Tested before IsControl, which also matches U+000A and would give the less exact reason.
        if (IsLineBreak(codePoint))
            return QStringLiteral("Поле в одну строку: перевод строки не вводится.");
        if (IsControl(codePoint))
            return QStringLiteral("Управляющие знаки в поле не вводятся.");
        if (!UnicodeToCp1251(codePoint))
            return QStringLiteral("Знак «%1» не вводится: журнал результатов не может его "
                                  "записать.")
                .arg(QString::fromUcs4(&codePoint, 1));
    }
    return {};
}

QValidator::State Cp1251LineValidator::validate(QString &input, int &) const
{
    if (IsAcceptable(input))
        return Acceptable;
    m_lastRefusal = RefusalReason(input);
    return Invalid;
}

} // namespace tavelin
