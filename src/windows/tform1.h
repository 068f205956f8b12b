#pragma once

#include "answerslog.h"
#include "programvalues.h"
#include "resultrecord.h"
#include "shellservices.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class Form1;
}

class QLineEdit;

namespace tavelin {

class Cp1251LineValidator;
class FieldNote;

// The registration window and main window: the pupil's name, class band and third field, the
// start of each test, its score and its record in the results log. Creating the window runs
// the start sequence; closing it releases the question bank.
// Fixed names: the class, its controls and handlers (FormCreate, Button1Click, ...), PrintResult.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1(ProgramValues &values, ShellServices services, QWidget *parent = nullptr);
    ~TForm1() override;

    // Handlers, named after their controls and events.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    // Appends the record of the test just ended to the results log, after the records that
    // wait in the pending file; keeps it there when the log cannot take it (WriteResultRecord).
    void PrintResult();

    // Appends the line of the test just ended, dated as its record, to the per-answer log beside
    // the results log, where the teacher has switched it on (WriteAnswersLine).
    void PrintAnswers();

    // Whether a test window is open over this one: the window is then out of reach.
    bool testRunning() const { return m_test != nullptr; }

    // The record of the last test as PrintResult writes it, without its date and time; raises
    // Error when a field holds a character the log cannot take.
    ResultRecord CurrentEntry() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FormClose();
    void RunTest();
    void CentreOnScreen();
    // Restores and raises the running test's window, which the registration window may not
    // hide: the pupil could reach neither window then.
    void BringBackTest();
    // Says, by the field and to a screen reader, why the field refused a character or a paste.
    void SayRefused(QLineEdit *field, Cp1251LineValidator &validator);
    void ForgetRefusal(QLineEdit *field);

    std::unique_ptr<Ui::Form1> m_ui;
    ProgramValues &m_values;
    ShellServices m_services;
    FieldNote *m_note = nullptr; // a child of the window
    QPointer<QWidget> m_test;    // the running test's window
    bool m_centredByFrame = false;
    bool m_answersOn = false;                 // the per-answer log, as found at "Начать"
    std::optional<ResultRecord> m_lastRecord; // the record of the last test, dated
};

} // namespace tavelin
