#include "marksdialog.h"

#include "messageboxes.h"
#include "toolerror.h"
#include "translation.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavelin::teacher {

namespace {

using i18n::N_;
using i18n::Tr;

QString Ui(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QSpinBox *PercentBox(int value, const char *accessibleName, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setRange(0, 100);
    box->setSuffix(QStringLiteral(" %"));
    box->setValue(value);
    box->setAccessibleName(Ui(Tr(accessibleName)));
    return box;
}

} // namespace

MarksDialog::MarksDialog(std::string classFolder, const tools::MarkThresholds &current,
                         MessageBoxes &boxes, QWidget *parent)
    : QDialog(parent), m_folder(std::move(classFolder)), m_boxes(boxes)
{
    setWindowTitle(Ui(Tr("Marks")));
    auto *layout = new QVBoxLayout(this);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    auto *intro = new QLabel(Ui(Tr("A test earns a mark from this share of its best possible score "
                                   "(every answer right) on; below the 3 it earns a 2.")),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *form = new QFormLayout;
    m_five = PercentBox(current.five, N_("Mark 5 from, percent of the best possible score"), this);
    m_four = PercentBox(current.four, N_("Mark 4 from, percent of the best possible score"), this);
    m_three =
        PercentBox(current.three, N_("Mark 3 from, percent of the best possible score"), this);
    form->addRow(Ui(Tr("&5 from:")), m_five);
    form->addRow(Ui(Tr("&4 from:")), m_four);
    form->addRow(Ui(Tr("&3 from:")), m_three);
    layout->addLayout(form);

    m_problems = new QLabel(this);
    m_problems->setWordWrap(true);
    m_problems->setAccessibleName(Ui(Tr("What is wrong with the thresholds")));
    m_problems->setTextFormat(Qt::PlainText);
    // Room for the problems is kept from the start, so that their sentences never squeeze the
    // boxes above them.
    m_problems->setMinimumHeight(m_problems->fontMetrics().lineSpacing() * 4);
    m_problems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_problems);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(Ui(Tr("OK")));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(Ui(Tr("Cancel")));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &MarksDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &MarksDialog::reject);
    layout->addWidget(m_buttons);

    for (QSpinBox *box : {m_five, m_four, m_three})
        connect(box, &QSpinBox::valueChanged, this, &MarksDialog::Check);
    Check();
}

tools::MarkThresholds MarksDialog::thresholds() const
{
    return {m_five->value(), m_four->value(), m_three->value()};
}

void MarksDialog::Check()
{
    const std::vector<std::string> problems = tools::ThresholdProblems(thresholds());
    QStringList lines;
    for (const std::string &problem : problems)
        lines << QString::fromStdString(problem);
    m_problems->setText(lines.join('\n'));
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problems.empty());
}

void MarksDialog::accept()
{
    if (!tools::ThresholdProblems(thresholds()).empty())
        return;
    try {
        tools::WriteMarks(m_folder, thresholds());
    } catch (const tools::ToolError &e) {
        m_boxes.Show(this, MessageKind::Error, QString::fromUtf8(e.what()));
        return;
    }
    QDialog::accept();
}

} // namespace tavelin::teacher
