/*
 * Asks for a name in a small modal dialog and hands the answer back through a public member. The
 * ask method fills the field from the preview, blocks in exec and then returns the input, which
 * the OK path sets and each way of rejecting clears. An empty result therefore stands for
 * cancelling as well as for an empty field.
 */
#include "transfer/ui/ftp_path_filename.h"

#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/vb_number.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvl {

FTP_PathFilename::FTP_PathFilename(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Eingabe"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    label_ = new QLabel(QStringLiteral("neuen Namen eingeben"), this);
    field_ = new QLineEdit(this);
    select_all_on_focus(field_);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    // Buttons in a QDialog are auto-default, so Enter in the field could also click one of them;
    // the field's own Enter handler is meant to act alone.
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(field_, 1);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addLayout(row);
    setMinimumWidth(twips_to_pixels(4665));

    // Enter in the field is "OK"; Escape (QDialog's own) is "Abbrechen".
    on_enter(field_, [this] { on_ok(); });
    connect(ok_, &QPushButton::clicked, this, &FTP_PathFilename::on_ok);
    connect(cancel_, &QPushButton::clicked, this, &FTP_PathFilename::on_cancel);
    // Escape and the title bar's close button bypass on_cancel, so the input from an earlier run
    // is cleared here too.
    connect(this, &QDialog::rejected, this, [this] { FTP_PathName_Input.clear(); });

    texts_.remember_title(this, 934);
    texts_.remember(cancel_, 61);
    texts_.remember(label_, 990);
    Sprachtexte_setzen();
}

void FTP_PathFilename::Sprachtexte_setzen()
{
    texts_.apply();
}

QString FTP_PathFilename::ask()
{
    field_->setText(FTP_PathName_Preview);
    field_->setFocus();
    field_->selectAll();
    exec();
    return FTP_PathName_Input;
}

void FTP_PathFilename::on_ok()
{
    FTP_PathName_Input = trim_blanks(field_->text());
    accept();
}

void FTP_PathFilename::on_cancel()
{
    FTP_PathName_Input.clear();
    reject();
}

} // namespace kvl
