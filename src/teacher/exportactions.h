#pragma once

#include "classregister.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPagedPaintDevice;
class QTextDocument;

namespace tavelin::teacher {

class TeacherWindow;

// The window's menu "Export": the class register as CSV and as an Excel workbook, the results
// page (HTML), the register printed and saved as PDF, each of the tests the class page shows, of
// one class or all. Nothing is written until the whole file is made, so a failed export leaves
// any file of that name as it was.
class ExportActions : public QObject {
    Q_OBJECT
public:
    explicit ExportActions(TeacherWindow &window);

    QMenu *menu() const { return m_menu; }
    const std::vector<QAction *> &actions() const { return m_actions; }

    // The exports to a file already chosen, of the class with that key (ClassKey) or of all.
    // Each returns why the file could not be written, naming it; nothing when it was.
    using ClassChoice = std::optional<std::string>;
    std::optional<QString> SaveRegisterCsv(const QString &file, const ClassChoice &only) const;
    std::optional<QString> SaveRegisterWorkbook(const QString &file, const ClassChoice &only) const;
    std::optional<QString> SaveHtmlReport(const QString &file, const ClassChoice &only) const;
    std::optional<QString> SavePdf(const QString &file, const ClassChoice &only) const;

    // The page that is printed and saved as PDF: the title, the dates, the register.
    void FillPage(QTextDocument &document, const ClassChoice &only) const;
    // Prints that page on a printer or into a PDF.
    void PrintPage(QPagedPaintDevice &device, const ClassChoice &only) const;

private:
    enum class Kind { RegisterCsv, RegisterWorkbook, HtmlReport, Print, Pdf };

    void Run(Kind kind);
    // Asks which class when the tests hold more than one; nothing when the teacher cancels.
    std::optional<ClassChoice> ChooseClass();
    void UpdateEnabled();
    // The tests shown in the log's order, of the class chosen.
    std::vector<ResultRecord> Records(const ClassChoice &only) const;
    // The title of the page and file, UTF-8: the class (or the folder) and the dates.
    std::string Title(const ClassChoice &only) const;
    QString SuggestedFile(const ClassChoice &only, const QString &suffix) const;

    TeacherWindow &m_window;
    QMenu *m_menu = nullptr;
    std::vector<QAction *> m_actions;
};

} // namespace tavelin::teacher
