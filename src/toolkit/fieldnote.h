#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace tavelin {

// A note that appears just below a control, drawn like a tooltip, to say why the control did
// not take what the pupil typed or pasted. It lies over the window's other controls, takes no
// focus and goes away after a while, as its control loses the focus, on Hide, or when the next
// note replaces it. A screen reader hears it as a notification each time it appears, and finds
// its text as the control's description while it shows (and no more once it is gone).
class FieldNote : public QLabel {
    Q_OBJECT

public:
    // The note is a child of `window`, hidden until Show.
    explicit FieldNote(QWidget *window);

    void Show(QWidget *field, const QString &text);
    void Hide();

    static constexpr int kShownMilliseconds = 8000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Release();

    QTimer m_timer;
    QPointer<QWidget> m_field; // the control the note is shown for
};

} // namespace tavelin
