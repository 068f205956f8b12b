#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tavelin {

// A text label drawn straight onto what lies under it (no background of its own): centred,
// word-wrapped, starting at its top edge and cut at its edges. "&x" shows x underlined and
// "&&" one ampersand.
class TextLabel : public QWidget {
    Q_OBJECT

public:
    explicit TextLabel(QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);

    // The control this text is the label of, for assistive technology; none by default.
    QWidget *labelFor() const { return m_labelFor; }
    void setLabelFor(QWidget *control) { m_labelFor = control; }

    // The flags the text is drawn with.
    static constexpr int kTextFlags =
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_text;
    QPointer<QWidget> m_labelFor;
};

} // namespace tavelin
