#pragma once

#include "logfollower.h"
#include "recordstore.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavelin::teacher {

// The results log of the open class folder, followed while the window is open: every record in
// it, in the log's order, kept up to date by polling the log (a status call when nothing
// changed), which works the same on a local disk and on a network share, where change
// notification does not reach across the network.
class ClassLog : public QObject {
    Q_OBJECT
public:
    // How often the log's status is asked: well inside the 2 s in which a new record is shown.
    static constexpr int kPollMilliseconds = 500;

    // Follows the log at `path` (UTF-8); nothing is followed for an empty path.
    explicit ClassLog(std::string path, QObject *parent = nullptr,
                      std::size_t pollBytes = limits::kResultsLogFollowBytes);

    const std::string &path() const { return m_path; }
    const RecordStore &records() const { return m_records; }
    // What the reading skipped or why it began again, oldest first (UTF-8).
    const std::vector<std::string> &notes() const { return m_notes; }
    // Why the log cannot be read now; nothing when it can.
    const std::optional<std::string> &problem() const { return m_problem; }
    // Whether all of the log there was at the last poll has been read.
    bool caughtUp() const { return m_caughtUp; }

    // Polls at once (the timer polls on its own).
    void PollNow();

signals:
    // Every record was dropped: the log is read again from its start.
    void restarted();
    // Records from `first` on are new.
    void recordsAdded(std::size_t first);
    void notesAdded();
    void problemChanged();
    // The first reading of the whole log is done.
    void caughtUpChanged();

private:
    std::string m_path;
    std::unique_ptr<tools::LogFollower> m_follower;
    QTimer m_timer;
    RecordStore m_records;
    std::vector<std::string> m_notes;
    std::optional<std::string> m_problem;
    bool m_caughtUp = false;
};

} // namespace tavelin::teacher
