#include "classlog.h"

namespace tavelin::teacher {

ClassLog::ClassLog(std::string path, QObject *parent, std::size_t pollBytes)
    : QObject(parent), m_path(std::move(path))
{
    if (m_path.empty())
        return;
    m_follower = std::make_unique<tools::LogFollower>(m_path, pollBytes);
    m_timer.setInterval(kPollMilliseconds);
    // A coarse timer lets the system gather wake-ups: idle, the window costs next to nothing.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClassLog::PollNow);
    m_timer.start();
    QTimer::singleShot(0, this, &ClassLog::PollNow);
}

void ClassLog::PollNow()
{
    if (!m_follower)
        return;
    tools::LogPoll poll = m_follower->Poll();
    if (poll.restarted) {
        m_records.Clear();
        emit restarted();
    }
    if (!poll.records.empty()) {
        const std::size_t first = m_records.size();
        for (const tools::FollowedRecord &followed : poll.records)
            m_records.Append(followed);
        emit recordsAdded(first);
    }
    if (!poll.notes.empty()) {
        m_notes.insert(m_notes.end(), poll.notes.begin(), poll.notes.end());
        emit notesAdded();
    }
    if (poll.problem != m_problem) {
        m_problem = poll.problem;
        emit problemChanged();
    }
    // A large log is read a part at a time, each at once after the one before, so that the
    // window answers between them.
    if (poll.more) {
        QTimer::singleShot(0, this, &ClassLog::PollNow);
    } else if (!m_caughtUp) {
        m_caughtUp = true;
        emit caughtUpChanged();
    }
}

} // namespace tavelin::teacher
