#include "errorhandler.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <new>
#include <utility>

namespace tavelin {

bool ErrorHandler::Run(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        Show(parent, std::current_exception());
    }
    return false;
}

bool ErrorHandler::RunShowingLater(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // With the parent as context, the call is dropped should the parent go first.
        QObject *context = parent != nullptr ? static_cast<QObject *>(parent) : qApp;
        QTimer::singleShot(0, context, [this, parent, error] { Show(parent, error); });
    }
    return false;
}

void ErrorHandler::Show(QWidget *parent, const std::exception_ptr &error)
{
    // A second error while the box is on show (from a nested event handler) is shown in a box
    // of its own by the Run that caught it; nothing here may throw again.
    try {
        m_boxes.Show(parent, MessageKind::Error, MessageText(MessageOf(error)), MessageButtons::Ok,
                     m_caption);
    } catch (...) {
        qWarning("Could not show an error box");
    }
}

QString ErrorHandler::MessageText(const QString &message)
{
    if (!message.isEmpty() && message.back() <= QLatin1Char('.')) {
        return message;
    }
    // The full stop closes the message, the first line; the lines after it name a file and
    // the like, where a full stop would read as part of the name.
    const qsizetype lineEnd = message.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0) {
        return message + QLatin1Char('.');
    }
    if (lineEnd > 0 && message[lineEnd - 1] <= QLatin1Char('.')) {
        return message;
    }
    return message.left(lineEnd) + QLatin1Char('.') + message.mid(lineEnd);
}

QString ErrorHandler::MessageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString ErrorHandler::ProgramFileName()
{
    const QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) {
        return QCoreApplication::applicationName();
    }
    return QFileInfo(path).completeBaseName();
}

} // namespace tavelin
