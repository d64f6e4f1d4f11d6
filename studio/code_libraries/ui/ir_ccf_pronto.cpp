/*
 * Runs a modal dialog that collects a function name, a repeat count and hex code text, and turns
 * them into a CcfResult. The constructor builds the widgets, fills in the caller's values and then
 * applies the registered texts. While the user types, each change to the code field passes through
 * filter_code. The ok button hands all fields to IR_CCFDaten_auswerten, and the dialog closes as
 * accepted only when that yields a row above zero. ergebnis_ then holds that row, while reject
 * sets it to 0.
 */
#include "studio/code_libraries/ui/ir_ccf_pronto.h"

#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "studio/code_libraries/ui/ir_dialog_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace kvl {

IR_CCF_Pronto::IR_CCF_Pronto(int row, const QString& name, int repeats, qint16 max_frequenz, QWidget* over)
    : QDialog(over), row_(row), max_frequenz_(max_frequenz), over_(over)
{
    setModal(true);
    // Must come first: the lines below write to widgets that build() creates, and the texts are
    // applied to entries it registers.
    build();
    row_no_->setText(QString::number(row));
    name_->setText(trim_blanks(name));
    repeats_->setText(QString::number(repeats));
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
}

void IR_CCF_Pronto::build()
{
    setWindowTitle(QStringLiteral("Pronto .CCF Data Format"));
    texts_.remember_title(this, 477);
    auto* g = new QGridLayout(this);
    auto* l1 = new QLabel(QStringLiteral("Listen-Nr. :"), this);
    row_no_ = sunken_value_label(this);
    g->addWidget(l1, 0, 0);
    g->addWidget(row_no_, 0, 1, Qt::AlignLeft);
    texts_.remember(l1, 328);

    auto* l2 = new QLabel(QStringLiteral("Funktions-Name :"), this);
    name_ = new QLineEdit(this);
    // QLineEdit also cuts text set by code at this limit, so a longer name from the caller is
    // shortened to 30 characters.
    name_->setMaxLength(30);
    g->addWidget(l2, 1, 0);
    g->addWidget(name_, 1, 1, 1, 3);
    texts_.remember(l2, 329);

    auto* l5 = new QLabel(QStringLiteral("IR-Code Wiederholungen :"), this);
    repeats_ = new QLineEdit(QStringLiteral("4"), this);
    repeats_->setMaxLength(2);
    repeats_->setFixedWidth(36);
    auto* l8 = new QLabel(QStringLiteral("(Repeating)"), this);
    g->addWidget(l5, 2, 0);
    g->addWidget(repeats_, 2, 1);
    g->addWidget(l8, 2, 2, 1, 2);
    texts_.remember(l5, 81);
    texts_.remember(l8, 82);

    auto* l0 = new QLabel(QStringLiteral("Eingabe Phillips Pronto-Daten  (RAW-Format hex)"), this);
    code_ = new QPlainTextEdit(this);
    code_->setTabChangesFocus(true);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    code_->setFont(mono);
    g->addWidget(l0, 3, 0, 1, 4);
    g->addWidget(code_, 4, 0, 1, 4);
    texts_.remember(l0, 478);

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("ok"), this);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    // With auto-default off on both buttons, Enter in a line edit does not press either of them.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    g->addLayout(buttons, 5, 0, 1, 4);
    g->setRowStretch(4, 1);
    g->setColumnStretch(3, 1);
    texts_.remember(ok_, 60);
    texts_.remember(cancel_, 61);

    FieldRule name_rule;
    name_rule.caret_to_end = false;
    name_rule.caret_home_on_leave = true;
    install_filter(name_, name_rule);
    enter_moves_focus(name_, code_);
    FieldRule digits;
    digits.keep = kDigits;
    digits.caret_home_on_leave = true;
    install_filter(repeats_, digits);
    connect(code_, &QPlainTextEdit::textChanged, this, &IR_CCF_Pronto::filter_code);
    connect(ok_, &QPushButton::clicked, this, &IR_CCF_Pronto::on_ok);
    connect(cancel_, &QPushButton::clicked, this, &IR_CCF_Pronto::reject);
    resize(twips_to_pixels(7000), twips_to_pixels(4800));
}

QString IR_CCF_Pronto::code_text() const
{
    // Qt returns bare line feeds, so the evaluator gets CR LF instead: two lines of four
    // characters grow from 9 to 10 characters.
    QString t = code_->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void IR_CCF_Pronto::filter_code()
{
    if (filtering_) return;
    const QString t = code_->toPlainText();
    const QString f = ccf_filtered(t);
    if (f == t) return;
    // setPlainText emits textChanged again, and this flag makes the nested call return at once.
    filtering_ = true;
    // Filtering just the text left of the caret gives its new place: at position 5 with two of
    // those characters dropped, it lands on 3. It has to be read before setPlainText resets the
    // cursor.
    const int caret = int(ccf_filtered(t.left(code_->textCursor().position())).size());
    code_->setPlainText(f);
    QTextCursor c = code_->textCursor();
    c.setPosition(qMin(caret, int(f.size())));
    code_->setTextCursor(c);
    filtering_ = false;
}

void IR_CCF_Pronto::on_ok()
{
    const CcfResult r = IR_CCFDaten_auswerten(code_text(), row_, name_->text(), repeats_->text(), max_frequenz_);
    if (r.row > 0) {
        result_ = r;
        ergebnis_ = r.row;
        accept();
        return;
    }
    // On failure the dialog stays open with the input intact, so the user can correct it.
    PromptService::message(this, ccf_message_text(r), ccf_message_title(), QMessageBox::Critical);
}

void IR_CCF_Pronto::reject()
{
    // Escape and the window's close button also arrive here through QDialog, so they count as
    // cancel too.
    ergebnis_ = 0;
    QDialog::reject();
}

void IR_CCF_Pronto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Positions the dialog on its first showing only, so a later show keeps the place the user
    // moved it to.
    if (placed_ || !over_) return;
    placed_ = true;
    place_below_ir_window(this, over_, 900);
}

void IR_CCF_Pronto::Sprachtexte_setzen()
{
    texts_.apply();
}

} // namespace kvl
