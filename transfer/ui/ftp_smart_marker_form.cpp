/*
 * Lets the user enter a reference date and time through a year field and four number lists. A
 * reference text is split into fields on opening, and reference() joins the fields into a text
 * again. The lists exchange positions, not the numbers shown, with the smart-marker functions in
 * both directions. The text passed to the constructor is kept apart, so it can still be read after
 * the fields have changed.
 */
#include "transfer/ui/ftp_smart_marker_form.h"

#include "common/language.h"
#include "common/ui/input_filters.h"
#include "transfer/smart_marker.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

QComboBox* number_list(QWidget* parent, int from, int to)
{
    auto* box = new QComboBox(parent);
    // Pads to two digits, so 7 is listed as "07". A list that starts at 1 has its number one above
    // its index, while the hour and minute lists have both equal.
    for (int n = from; n <= to; ++n) box->addItem(QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    return box;
}

QString dashes(int n)
{
    return QString(n, QLatin1Char('-'));
}

} // namespace

FTP_SmartMarkerForm::FTP_SmartMarkerForm(const QString& reference, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Eingabe Smart-Marker Ref.-Datum/Uhrzeit"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    jahr_ = new QLineEdit(this);
    jahr_->setMaxLength(4);
    FieldRule digits;
    digits.keep = kDigits;
    install_filter(jahr_, digits);
    // The form watches the year field itself in order to rewrite the year when the field loses
    // focus.
    jahr_->installEventFilter(this);
    monate_ = number_list(this, 1, 12);
    // The list has 31 days whichever month is chosen; nothing here ties the two together.
    tage_ = number_list(this, 1, 31);
    stunden_ = number_list(this, 0, 23);
    minuten_ = number_list(this, 0, 59);

    date_heading_ = new QLabel(QStringLiteral("------------------Datum------------------"), this);
    time_heading_ = new QLabel(QStringLiteral("---------Uhrzeit---------"), this);
    date_heading_->setAlignment(Qt::AlignCenter);
    time_heading_->setAlignment(Qt::AlignCenter);
    auto* jahr_label = new QLabel(QStringLiteral("Jahr"), this);
    auto* monat_label = new QLabel(QStringLiteral("Monat"), this);
    auto* tag_label = new QLabel(QStringLiteral("Tag"), this);
    auto* std_label = new QLabel(QStringLiteral("Std."), this);
    auto* min_label = new QLabel(QStringLiteral("Min."), this);
    // This label is never shown; it only stores the text that previous_reference returns.
    prev_label_ = new QLabel(this);
    prev_label_->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(date_heading_, 0, 0, 1, 5);
    grid->addWidget(time_heading_, 0, 6, 1, 3);
    grid->addWidget(jahr_label, 1, 0);
    grid->addWidget(monat_label, 1, 2);
    grid->addWidget(tag_label, 1, 4);
    grid->addWidget(std_label, 1, 6);
    grid->addWidget(min_label, 1, 8);
    grid->addWidget(jahr_, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("-"), this), 2, 1);
    grid->addWidget(monate_, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("-"), this), 2, 3);
    grid->addWidget(tage_, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("/"), this), 2, 5);
    grid->addWidget(stunden_, 2, 6);
    grid->addWidget(new QLabel(QStringLiteral(":"), this), 2, 7);
    grid->addWidget(minuten_, 2, 8);

    system_time_ = new QPushButton(QStringLiteral("aktuelle(s) System-Datum/Uhrzeit setzen"), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(system_time_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so it grows or shrinks when language texts of
    // another length are set.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter walks from year through month, day, hour and minute to the OK button.
    enter_moves_focus(jahr_, monate_);
    enter_moves_focus(monate_, tage_);
    enter_moves_focus(tage_, stunden_);
    enter_moves_focus(stunden_, minuten_);
    enter_moves_focus(minuten_, ok_);
    connect(system_time_, &QPushButton::clicked, this, &FTP_SmartMarkerForm::set_present_moment);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    texts_.remember_title(this, 985);
    texts_.remember(cancel_, 61);
    texts_.remember(jahr_label, 681);
    texts_.remember(monat_label, 680);
    texts_.remember(tag_label, 679);
    texts_.remember(std_label, 987);
    texts_.remember(min_label, 988);
    texts_.remember(system_time_, 989);
    // The headings are more than the bare language text, so they are rebuilt with their dashes
    // each time: "Datum" gets 18 on either side, 41 characters in all.
    texts_.remember_custom(986, [this](const QString& t) { date_heading_->setText(dashes(18) + t + dashes(18)); });
    texts_.remember_custom(685, [this](const QString& t) { time_heading_->setText(dashes(9) + t + dashes(9)); });

    prev_label_->setText(reference);
    // The lists must be filled by now, because setting an index on an empty combo box selects
    // nothing.
    set_fields(reference);
    // Comes after the remember calls, so that the texts registered above are the ones applied.
    Sprachtexte_setzen();
}

void FTP_SmartMarkerForm::Sprachtexte_setzen()
{
    texts_.apply();
}

QString FTP_SmartMarkerForm::previous_reference() const
{
    return prev_label_->text();
}

void FTP_SmartMarkerForm::set_fields(const QString& reference)
{
    // The current time goes along with the reference, which is how set_present_moment can share
    // this path.
    const SmartDialogFields f = smart_dialog_fields(reference, QDateTime::currentDateTime());
    jahr_->setText(f.year);
    // These are list positions: month index 4 selects "05", but hour index 4 selects "04".
    monate_->setCurrentIndex(f.month);
    tage_->setCurrentIndex(f.day);
    stunden_->setCurrentIndex(f.hour);
    minuten_->setCurrentIndex(f.minute);
}

void FTP_SmartMarkerForm::set_present_moment()
{
    // Only the fields change; the stored previous reference stays as it was.
    set_fields(QString());
}

QString FTP_SmartMarkerForm::reference() const
{
    SmartDialogFields f;
    f.year = jahr_->text();
    // Indexes again, matching set_fields; passing the displayed number would shift month and day
    // by one.
    f.month = monate_->currentIndex();
    f.day = tage_->currentIndex();
    f.hour = stunden_->currentIndex();
    f.minute = minuten_->currentIndex();
    return smart_reference_text(f);
}

bool FTP_SmartMarkerForm::eventFilter(QObject* watched, QEvent* event)
{
    // The year is rewritten before the field handles the event, and the base class's result is
    // returned so that the focus change still takes its normal course.
    if (watched == jahr_ && event->type() == QEvent::FocusOut) jahr_->setText(smart_year_text(jahr_->text()));
    return QDialog::eventFilter(watched, event);
}

} // namespace kvl
