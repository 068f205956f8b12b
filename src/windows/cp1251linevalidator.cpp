#include "cp1251linevalidator.h"

#include "cp1251.h"

namespace tavelin {

bool Cp1251LineValidator::IsAcceptable(QStringView text)
{
    for (const char32_t codePoint : text.toUcs4()) {
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        if (control || !UnicodeToCp1251(codePoint))
            return false;
    }
    return true;
}

QValidator::State Cp1251LineValidator::validate(QString &input, int &) const
{
    return IsAcceptable(input) ? Acceptable : Invalid;
}

} // namespace tavelin
