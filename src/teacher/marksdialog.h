#pragma once

#include "marks.h"

#include <QDialog>

#include <string>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace tavelin {
class MessageBoxes;
}

namespace tavelin::teacher {

// Sets the marks' thresholds of a class folder: three percentages, checked as they are typed
// (OK waits until they can be used together), written to the folder's marks file on OK. When
// the file cannot be written a box says why and the dialog stays open with what was typed.
class MarksDialog : public QDialog {
    Q_OBJECT
public:
    MarksDialog(std::string classFolder, const tools::MarkThresholds &current, MessageBoxes &boxes,
                QWidget *parent = nullptr);

    tools::MarkThresholds thresholds() const;
    QSpinBox *fiveBox() const { return m_five; }
    QSpinBox *fourBox() const { return m_four; }
    QSpinBox *threeBox() const { return m_three; }
    QLabel *problemsLabel() const { return m_problems; }
    QDialogButtonBox *buttons() const { return m_buttons; }

    // Writes the thresholds; closes the dialog only when they were written.
    void accept() override;

private:
    void Check();

    std::string m_folder;
    MessageBoxes &m_boxes;
    QSpinBox *m_five = nullptr;
    QSpinBox *m_four = nullptr;
    QSpinBox *m_three = nullptr;
    QLabel *m_problems = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace tavelin::teacher
