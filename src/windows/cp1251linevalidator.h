#pragma once

#include <QValidator>

#include <utility>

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
    // Why the text is refused, in words for the pupil; empty when it is acceptable.
    static QString RefusalReason(QStringView text);
    // The reason of the last text this validator refused since the last call; empty if none.
    QString TakeRefusal() { return std::exchange(m_lastRefusal, QString()); }

private:
    mutable QString m_lastRefusal;
};

} // namespace tavelin
