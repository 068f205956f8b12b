#pragma once

#include <QValidator>

namespace tavelin {

// Accepts only text that can go into one line of a Windows-1251 file as it stands: no line
// breaks or other control characters, and only characters the code page holds. Text the
// validator refuses never reaches the edit box, so what the box holds is written exactly.
class Cp1251LineValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
    static bool IsAcceptable(QStringView text);
};

} // namespace tavelin
