/*
 * Lets the user edit two command lines for each key, one for closing and one for opening, and try
 * them out on the device. rows_ holds the lines, key_ says which pair the two boxes show, and
 * typing is written straight back to rows_. With "Simulation" checked, pressing a key button sends
 * its close line and releasing it the open line, through sequence_ and the link. Nothing is saved
 * before "ok", which closes the window only if the write succeeds. make_key_buttons() has to run
 * before select_key() can take effect.
 */
#include "studio/events/ui/event_keys_form.h"

#include "command_designer/ui/studio_designer.h"
#include "common/cp1252.h"
#include "common/language.h"
#include "common/ui/editor_support.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"
#include "studio/events/line_sequence.h"
#include "studio/events/ui/event_editor.h"
#include "studio/events/ui/system_dialog.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace kvl {

EventKeysForm::EventKeysForm(EventsContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx)
{
    make_fixed_dialog(this);
    // Without a link there is no sequence; send_line() and done() both test for that.
    if (ctx_.link)
        sequence_ = new LineSequence(*ctx_.link, this);
    menu_bar_ = make_print_menu(
        this, texts_, ctx_.print, [this] { print_events(); }, &print_);

    QFont bold = font();
    bold.setBold(true);
    heading1_ = new QLabel(this);
    heading1_->setFont(bold);
    heading2_ = new QLabel(QStringLiteral("2) Protokoll-Ereignisse bestimmen"), this);
    heading2_->setFont(bold);
    texts_.remember(heading2_, 147);
    select_caption_ = new QLabel(this);
    select_caption_->setAlignment(Qt::AlignCenter);
    select_label_ = new QLabel(QStringLiteral("1"), this);
    QFont big = font();
    big.setPointSize(24);
    big.setBold(true);
    select_label_->setFont(big);
    select_label_->setAlignment(Qt::AlignCenter);
    select_label_->setMinimumWidth(70);

    close_label_ = new QLabel(this);
    open_label_ = new QLabel(this);
    close_ = new QLineEdit(this);
    open_ = new QLineEdit(this);
    for (QLineEdit* box : {close_, open_}) {
        box->setMaxLength(MAC_Zeile::kSyntaxWidth);
        box->setStyleSheet(QStringLiteral("color: #ff0000;"));
        box->setMinimumWidth(200);
    }
    // textChanged also fires for setText(), so a line returned by the designer is stored by the
    // same path as typed text. key_ is read when the signal arrives, so the line goes to the key
    // selected at that moment.
    connect(close_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!filling_)
            rows_.set_line(close_row(key_), t);
    });
    connect(open_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!filling_)
            rows_.set_line(open_row(key_), t);
    });
    // Index 0 belongs to the close line and 1 to the open line, as open_designer() expects.
    for (int i = 0; i < 2; ++i) {
        designer_[i] = new QPushButton(QStringLiteral("Protokoll-Designer Hilfe"), this);
        designer_[i]->setAutoDefault(false);
        texts_.remember(designer_[i], 150);
        connect(designer_[i], &QPushButton::clicked, this, [this, i] { open_designer(i); });
    }

    simulation_ = new QCheckBox(QStringLiteral("Simulation"), this);
    texts_.remember(simulation_, 957);
    clear_ = new QPushButton(QStringLiteral("alle Ereignisse löschen"), this);
    clear_->setAutoDefault(false);
    texts_.remember(clear_, 151);
    connect(clear_, &QPushButton::clicked, this, [this] { clear_all_events(); });
    ok_ = new QPushButton(QStringLiteral("ok"), this);
    ok_->setAutoDefault(false);
    texts_.remember(ok_, 60);
    connect(ok_, &QPushButton::clicked, this, [this] { ok_clicked(); });
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setAutoDefault(false);
    texts_.remember(cancel_, 61);
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

EventKeysForm::~EventKeysForm() = default;

// Fills the labels that the constructor left empty. Each text is registered with its number, so
// that texts_ can set it again later.
void EventKeysForm::set_captions(const Captions& c)
{
    setWindowTitle(c.title.text);
    texts_.remember_title(this, c.title.no);
    const std::pair<QLabel*, Caption> labels[] = {
        {heading1_, c.heading1}, {select_caption_, c.select}, {close_label_, c.close}, {open_label_, c.open}};
    for (const auto& [label, caption] : labels) {
        label->setText(caption.text);
        texts_.remember(label, caption.no);
    }
}

void EventKeysForm::make_key_buttons(int count, const QSize& size)
{
    // Entry 0 stays null so that key k sits at index k: a count of 8 gives 9 entries, with buttons
    // at 1 to 8.
    keys_.assign(size_t(count) + 1, nullptr);
    for (int k = 1; k <= count; ++k) {
        auto* b = new QPushButton(QString::number(k), this);
        b->setAutoDefault(false);
        b->setFixedSize(size);
        // clicked comes only after the release, so the filter is what tells press and release
        // apart for the simulation.
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, k] { select_key(k); });
        keys_[size_t(k)] = b;
    }
}

// Also serves as the range check for key numbers: 0, negative numbers and numbers above the count
// give null.
QPushButton* EventKeysForm::key_button(int k) const
{
    return k >= 1 && k < int(keys_.size()) ? keys_[size_t(k)] : nullptr;
}

void EventKeysForm::select_key(int k)
{
    if (!key_button(k))
        return;
    // key_ must change before show_key_rows(), which reads it to find the rows. key_selected()
    // comes last and finds the boxes already showing the new key.
    key_ = k;
    select_label_->setText(QString::number(k));
    show_key_rows();
    key_selected(k);
}

void EventKeysForm::show_key_rows()
{
    // Keeps the textChanged handlers from writing back. The boxes cut text at their maximum
    // length, so without the flag merely showing a longer stored line would shorten it in rows_.
    filling_ = true;
    close_->setText(rows_.line(close_row(key_)));
    open_->setText(rows_.line(open_row(key_)));
    filling_ = false;
}

// Works on k and not on key_, because the press comes before the click that selects the key. The
// line is taken from rows_, so edits not yet saved are sent too.
void EventKeysForm::key_down(int k)
{
    if (simulation_->isChecked() && key_button(k))
        send_line(to_cp1252(rows_.line(close_row(k))) + "\r\n");
}

void EventKeysForm::key_up(int k)
{
    if (simulation_->isChecked() && key_button(k))
        send_line(to_cp1252(rows_.line(open_row(k))) + "\r\n");
}

// Drops the line without a message when there is no link, or when done() has already let go of the
// sequence.
void EventKeysForm::send_line(const QByteArray& line)
{
    if (!ctx_.link)
        return;
    // "Abbrechen" in the connection dialog ends the attempt: the line is not queued.
    if (!ctx_.link->is_open() && !connection_dialog_keeps_line(*ctx_.link))
        return;
    if (sequence_)
        sequence_->send(line);
}

void EventKeysForm::open_designer(int which)
{
    QLineEdit* box = which ? open_ : close_;
    if (ctx_.designer && !ctx_.designer->busy()) {
        const QString line = ctx_.designer->run(box->text(), ctx_.project_folder(), MAC_Zeile::kSyntaxWidth);
        // An empty result leaves the box as it was; any other result reaches rows_ through
        // textChanged.
        if (!line.isEmpty())
            box->setText(line);
    }
    designer_button(which)->setFocus();
}

void EventKeysForm::clear_all_events()
{
    beep();
    if (PromptService::ask(this, text(153, QStringLiteral("Alle Ereignisse wirklich löschen ?")), kStudioTitle) !=
        QMessageBox::Yes)
        return;
    rows_.clear_all();
    // Reselecting key 1 refills the boxes, which would otherwise still show the deleted lines.
    select_key(1);
}

void EventKeysForm::ok_clicked()
{
    const QString path = event_file();
    // The busy cursor ends with the lambda, before a failure is reported. After a failure the
    // window stays open with its lines, so "ok" can be tried again.
    const WriteResult w = [&] {
        BusyCursor busy;
        return save(path);
    }();
    if (!w) {
        report_write_failure(this, path, w);
        return;
    }
    accept();
}

void EventKeysForm::count_message(int text_no)
{
    PromptService::message(this,
                           text(text_no, QStringLiteral("Konfigurationsdaten in Datei: KVL_List.dev fehlerhaft !!")),
                           kStudioTitle, QMessageBox::Critical);
}

void EventKeysForm::fix_size(int width_twips, int height_twips)
{
    fix_dialog_size(this, width_twips, height_twips);
}

void EventKeysForm::done(int r)
{
    // Both accept() and reject() end here. closed_ makes the clean-up run once, even if done() is
    // called again.
    if (!closed_) {
        closed_ = true;
        closing();
        if (ctx_.designer)
            ctx_.designer->unload();
        // Lines still waiting for the send slot go out after the window.
        if (sequence_) {
            sequence_->detach();
            sequence_ = nullptr;
        }
    }
    QDialog::done(r);
}

bool EventKeysForm::eventFilter(QObject* watched, QEvent* e)
{
    // Qt reports the second press of a double click as MouseButtonDblClick. Without that case the
    // key would send two open lines but only one close line.
    const bool down = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (down || e->type() == QEvent::MouseButtonRelease) {
        for (int k = 1; k < int(keys_.size()); ++k) {
            if (watched != keys_[size_t(k)])
                continue;
            if (down)
                key_down(k);
            else
                key_up(k);
            break;
        }
    }
    // The event is passed on after sending, so the button still gets it and its click selects the
    // key.
    return QDialog::eventFilter(watched, e);
}

} // namespace kvl
