#pragma once

#include "messageboxes.h"

#include <QString>

#include <exception>
#include <functional>
#include <utility>

class QWidget;

namespace tavelin {

// The default error handler: an error raised in an event handler ends the action in progress and
// is shown in an error box; it never escapes into Qt's event loop, and the program goes on.
class ErrorHandler {
public:
    // The caption of the error boxes is the program file's name.
    explicit ErrorHandler(MessageBoxes &boxes) : ErrorHandler(boxes, ProgramFileName()) {}
    ErrorHandler(MessageBoxes &boxes, QString caption)
        : m_boxes(boxes), m_caption(std::move(caption))
    {}

    // Runs `action`. An exception ends it and is shown in an error box (stop icon, OK, the
    // program file's name as caption). Returns true when the action ran to its end.
    bool Run(QWidget *parent, const std::function<void()> &action);

    // Runs `action` the same way, but shows the error box only once control is back in the
    // event loop: for actions inside a paint, where no modal box may run. Nothing is shown if
    // `parent` is gone by then.
    bool RunShowingLater(QWidget *parent, const std::function<void()> &action);

    // Shows one caught exception the way Run does.
    void Show(QWidget *parent, const std::exception_ptr &error);

    // The box's text for a message: the message and a full stop, unless it already ends in a
    // full stop or in a character that sorts below it (a blank, a closing parenthesis, ...).
    // In a message of several lines the full stop closes the first one, whose look it keeps:
    // "File not found\n/srv/tavelin/questions.txt" shows as "File not found.\n/srv/...".
    static QString MessageText(const QString &message);
    // The message of an exception, which is UTF-8.
    static QString MessageOf(const std::exception_ptr &error);

    // The program file's name without its folder and extension, as the title of the program.
    static QString ProgramFileName();

    const QString &caption() const { return m_caption; }

private:
    MessageBoxes &m_boxes;
    QString m_caption;
};

} // namespace tavelin
