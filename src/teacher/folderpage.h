#pragma once

#include <QWidget>

namespace tavelin::teacher {

struct ClassFolder;
class ClassLog;

// A view of the open class folder, one page of the teacher's window.
class FolderPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows `folder`, whose results log `log` follows; both live until the next call. Called
    // with nullptrs when no folder is open.
    virtual void ShowFolder(const ClassFolder *folder, ClassLog *log) = 0;
};

} // namespace tavelin::teacher
