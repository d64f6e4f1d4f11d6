/*
 * Builds and runs the form that assigns lines to the press and release of radio keys. The chosen
 * remote and key together pick two rows of rows_, which load() fills and which showing, clearing,
 * saving and printing share. A timer started by load() passes the text received over the device
 * link to receiver_, and the step it returns drives the lamps and the selection. A received code
 * goes through select_remote(), as a click on a remote does, and then through select_key().
 * closing() ends the polling and tells the controller to stop reporting.
 */
#include "studio/events/ui/funk_config.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/print_canvas.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"
#include "studio/events/event_files.h"
#include "studio/events/line_sequence.h"
#include "studio/events/ui/event_editor.h"
#include "studio/events/ui/event_print.h"
#include "studio/link/device_link.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kvl {

namespace {

// 1440 twips make an inch, so at 96 dpi 15 twips are one pixel and 9090 by 7035 twips are 606 by
// 469 pixels.
constexpr int kDesignWidth = 9090; // twips
constexpr int kDesignHeight = 7035;

// The values in the trailing comments are in the order blue, green, red: &HC0C0FF is red ff, green
// c0, blue c0.
const QColor kRemoteSelected(0xff, 0xc0, 0xc0); // &HC0C0FF
const QColor kKeySelected(0xff, 0x00, 0x00);    // &H0000FF

QString button_style(const QColor& c)
{
    return QStringLiteral("QPushButton { background-color: %1; }").arg(c.name());
}

// Ampel(0) waiting (red), Ampel(1) reporting (green).
QPixmap light_picture(bool on)
{
    QPixmap pm(22, 44);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 20, 42), 5, 5);
    p.setBrush(on ? QColor(0x50, 0x50, 0x50) : QColor(0xff, 0x20, 0x20));
    p.drawEllipse(QRectF(4, 4, 14, 14));
    p.setBrush(on ? QColor(0x20, 0xe0, 0x20) : QColor(0x50, 0x50, 0x50));
    p.drawEllipse(QRectF(4, 25, 14, 14));
    return pm;
}

// RF_Image: a received code.
QPixmap code_picture()
{
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 3));
    p.setBrush(Qt::NoBrush);
    // Each arc is 10 wider than the one before and starts 5 further left and up, so all three keep
    // the centre (18, 18). Qt counts arc angles in sixteenths of a degree: they start at 30
    // degrees and span 120, which gives an arch open at the bottom.
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(6 - i * 5, 6 - i * 5, 24 + i * 10, 24 + i * 10), 30 * 16, 120 * 16);
    p.setBrush(QColor(0x20, 0x60, 0xd0));
    p.drawEllipse(QPointF(18, 22), 3, 3);
    return pm;
}

} // namespace

// The first matching bound wins, giving the groups 1 to 6, 7 to 10, 11 to 26 and, in white, the
// keys from 27 on. The bounds are the remote sizes named in the field caption, so the keys of a
// 10-key remote are those in the first two colours.
QColor KVL_Studio_Funk_config::key_colour(int k)
{
    if (k <= 6)
        return QColor(0xc0, 0xff, 0xc0); // &HC0FFC0
    if (k <= 10)
        return QColor(0xc0, 0xff, 0xff); // &HFFFFC0
    if (k <= 26)
        return QColor(0xff, 0xe0, 0xc0); // &HC0E0FF
    return Qt::white;
}

KVL_Studio_Funk_config::KVL_Studio_Funk_config(EventsContext& ctx, QWidget* parent)
    : EventKeysForm(ctx, parent)
{
    setObjectName(QStringLiteral("KVL_Studio_Funk_config"));
    set_captions({{QStringLiteral("Funksystem konfigurieren"), 143},
                  {QStringLiteral("1) Funk-Taste wählen"), 145},
                  {QStringLiteral("gewählte Tasten-Nr."), 146},
                  {QStringLiteral("Taste drücken"), 148},
                  {QStringLiteral("Taste loslassen"), 149}});

    QGroupBox* frame = build_remote_row();

    auto* field_caption = texts_.label(QStringLiteral("Tastenfelder für 6 ; 10 oder 26 -Tasten"), 144, this);
    make_key_buttons(kRadioKeysPerRemote, QSize(34, 30));
    auto* field = new QGridLayout;
    field->setSpacing(3);
    // Eight keys to a row, counted from 1 while the grid counts from 0: key 10 gives 9 / 8 = row 1
    // and 9 % 8 = column 1.
    for (int k = 1; k <= kRadioKeysPerRemote; ++k)
        field->addWidget(key_button(k), (k - 1) / 8, (k - 1) % 8);

    request_ = texts_.button(QStringLiteral("Funk-Empfang Hilfe"), 888, this);
    // Push buttons in a Qt dialog are auto-default unless this is switched off, and Enter could
    // then press one of them by accident.
    request_->setAutoDefault(false);
    connect(request_, &QPushButton::clicked, this, [this] { request_codes(); });
    for (int i = 0; i < 2; ++i) {
        ampel_[size_t(i)] = new QLabel(this);
        ampel_[size_t(i)]->setPixmap(light_picture(i == 1));
        ampel_[size_t(i)]->setVisible(i == 0);
    }
    rf_image_ = new QLabel(this);
    rf_image_->setPixmap(code_picture());
    rf_image_->setFixedSize(36, 36);
    rf_image_->hide();
    clear_remote_ = texts_.button(QStringLiteral("nur gewählte FB löschen"), 887, this);
    clear_remote_->setAutoDefault(false);
    connect(clear_remote_, &QPushButton::clicked, this, [this] { clear_remote(); });

    arrange(frame, field_caption, field);

    // The timer is only prepared here; load() starts it, so a form whose key count is refused
    // never polls the link.
    timer_ = new QTimer(this);
    timer_->setInterval(kCodeTickMs);
    connect(timer_, &QTimer::timeout, this, [this] { rf_code_tick(); });

    Sprachtexte_setzen();
    fix_size(kDesignWidth, kDesignHeight);
}

// The buttons of the four remote controls.
QGroupBox* KVL_Studio_Funk_config::build_remote_row()
{
    auto* frame = texts_.group(QStringLiteral("Fernbedienug wählen (max. 4/ System)"), 885, this);
    auto* remote_row = new QHBoxLayout(frame);
    QFont big = font();
    big.setPointSize(24);
    big.setBold(true);
    for (int r = 1; r <= kRadioRemotes; ++r) {
        auto* b = new QPushButton(QString::number(r), frame);
        b->setAutoDefault(false);
        b->setFont(big);
        b->setFixedSize(56, 48);
        // The lambda keeps its own copy of r, so each button selects its own remote after the loop
        // has ended.
        connect(b, &QPushButton::clicked, this, [this, r] { select_remote(r); });
        remote_row->addWidget(b);
        remotes_[size_t(r - 1)] = b;
    }
    return frame;
}

// Places the controls: remote and key choice left, the chosen key right, the commands below.
void KVL_Studio_Funk_config::arrange(QGroupBox* frame, QLabel* field_caption, QGridLayout* field)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);
    outer->setMenuBar(menu_bar_);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(heading1_);
    left->addWidget(frame, 0, Qt::AlignLeft);
    left->addWidget(field_caption);
    left->addLayout(field);
    auto* receive = new QHBoxLayout;
    receive->addWidget(simulation_);
    receive->addStretch();
    receive->addWidget(request_);
    auto* lights = new QGridLayout;
    // Both lamps lie in the same grid cell. One is shown while the other is hidden, so they change
    // in place and nothing beside them moves.
    lights->addWidget(ampel_[0], 0, 0);
    lights->addWidget(ampel_[1], 0, 0);
    receive->addLayout(lights);
    receive->addWidget(rf_image_);
    left->addLayout(receive);
    top->addLayout(left);
    auto* right = new QVBoxLayout;
    right->addWidget(select_caption_);
    right->addWidget(select_label_);
    right->addStretch();
    top->addLayout(right, 1);
    outer->addLayout(top);

    auto* commands = new QGridLayout;
    commands->addWidget(heading2_, 0, 0, 1, 2);
    commands->addWidget(close_label_, 1, 0, 1, 2);
    commands->addWidget(close_, 2, 0);
    commands->addWidget(designer_button(0), 2, 1);
    commands->addWidget(open_label_, 3, 0, 1, 2);
    commands->addWidget(open_, 4, 0);
    commands->addWidget(designer_button(1), 4, 1);
    commands->setColumnStretch(0, 1);
    outer->addLayout(commands);
    outer->addStretch();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clear_);
    bottom->addWidget(clear_remote_);
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    outer->addLayout(bottom);
}

QString KVL_Studio_Funk_config::event_file() const
{
    return radio_event_file(ctx_.project_folder(), FMAC_DeviceNumber);
}

// The count is tested before anything else, so after a refusal rows_, the selection and the timer
// are as they were. The caller must have set the count and the device number by then, since
// event_file() builds the path from the latter.
bool KVL_Studio_Funk_config::load()
{
    if (!radio_count_ok(FMAC_Push_Count)) {
        count_message(152);
        return false;
    }
    rows_ = EventRows(kRadioRows);
    const QString path = event_file();
    // A system without an event file is no error; the form then starts with the newly made rows.
    if (QFileInfo(path).isFile())
        FMAC_Datei_laden(path, rows_);
    loaded_ = true;
    // Selecting comes after the file is read, because it shows lines from rows_. The remote goes
    // first, since close_row() and open_row() combine it with the key.
    select_remote(1);
    select_key(1);
    timer_->start();
    return true;
}

void KVL_Studio_Funk_config::select_remote(int r)
{
    // A number outside 1 to 4 is ignored and the present remote stays selected.
    if (r < 1 || r > kRadioRemotes)
        return;
    remote_ = r;
    for (int i = 1; i <= kRadioRemotes; ++i)
        remote_button(i)->setStyleSheet(button_style(i == r ? kRemoteSelected : QColor(Qt::white)));
    // The key keeps its number, but its two rows now belong to the other remote, so the lines on
    // show have to be fetched again.
    show_key_rows();
}

// Restyles all keys, so the one selected before returns to its group colour without having to be
// remembered.
void KVL_Studio_Funk_config::key_selected(int k)
{
    for (int i = 1; i <= key_count(); ++i)
        key_button(i)->setStyleSheet(button_style(i == k ? kKeySelected : key_colour(i)));
}

void KVL_Studio_Funk_config::clear_remote()
{
    beep();
    // Any answer but Yes, closing the question included, leaves the rows alone.
    if (PromptService::ask(this, text(886, QStringLiteral("FB wirklich löschen ?")), kStudioTitle) !=
        QMessageBox::Yes)
        return;
    // Works on the rows in memory; no file is written here. The following select_key() brings the
    // emptied lines into view.
    clear_radio_remote(rows_, remote_);
    select_key(1);
}

// Sends the request and does not wait for an answer; the reply is picked up by rf_code_tick().
void KVL_Studio_Funk_config::request_codes()
{
    send_line(QByteArrayLiteral("RFCODEON\r\n"));
}

void KVL_Studio_Funk_config::rf_code_tick()
{
    // Without a link the receiver still gets its tick, with an empty text, so its state moves on
    // as if nothing had arrived.
    const QByteArray received = ctx_.link ? ctx_.link->RF_Empfangstext() : QByteArray();
    const RfCodeReceiver::Tick t = receiver_.tick(received);
    switch (t.step) {
    case RfCodeReceiver::Step::Waiting: break;
    case RfCodeReceiver::Step::Confirmed:
        ampel_[0]->show();
        ampel_[1]->hide();
        key_button(key_)->setFocus();
        break;
    case RfCodeReceiver::Step::Taking:
        ampel_[0]->hide();
        ampel_[1]->show();
        request_->hide();
        break;
    case RfCodeReceiver::Step::Code:
        // A reported code need not lead to a key. The selection then stays as it is, but the
        // picture still appears and the text is still cleared.
        if (t.key) {
            // Remote before key, so that select_key() already works with the rows of the reported
            // remote.
            select_remote(t.key->remote);
            select_key(t.key->key);
            key_button(t.key->key)->setFocus();
        }
        rf_image_->show();
        // The text has been used; left in place, it would be read again at the next tick, 400 ms
        // later.
        if (ctx_.link)
            ctx_.link->clear_RF_Empfangstext();
        break;
    case RfCodeReceiver::Step::NoCode: rf_image_->hide(); break;
    }
}

void KVL_Studio_Funk_config::closing()
{
    // Stopped first, so no further tick changes the form while it closes. The switch-off is then
    // sent whether or not codes were requested, provided the link is open and a sequence exists.
    timer_->stop();
    if (ctx_.link && ctx_.link->is_open() && sequence_)
        sequence_->send(QByteArrayLiteral("RFCODEOFF\r\n"));
}

void KVL_Studio_Funk_config::FMAC_Daten_drucken()
{
    PrintCanvas c(ctx_.print, this);
    // When printing cannot begin, nothing has been drawn yet and there is no document to end.
    if (!c.begin())
        return;
    const QString family = PrintCanvas::kDefaultFamily;
    const int y0 = print_event_head(c, QStringLiteral("Kavelo ") + text(257, QStringLiteral("Funk-Bedienung")),
                                    ctx_.project_name, FMAC_DeviceNumber);
    c.set_font(family, 12, true);
    c.text_at(0, y0 + 3,
              text(474, QStringLiteral("Fernbedienung :")) + QLatin1Char(' ') + text(718, QStringLiteral("Tasten-ID")));
    c.print_line();
    c.set_font(family, 10);
    c.set_x(15);
    c.print_line(text(148, QStringLiteral("Taste drücken")));
    c.set_x(15);
    c.print_line(text(149, QStringLiteral("Taste loslassen")));
    const double rule = c.y();
    c.line(0, rule, 190, rule);
    bool new_page = false;
    // Runs through the keys of all four remotes in one numbering, independent of the remote
    // selected in the form.
    for (int k = 1; k <= kRadioKeys; ++k) {
        const QString press = rows_.line(radio_press_row(k));
        const QString release = rows_.line(radio_release_row(k));
        if (press.isEmpty() && release.isEmpty())
            continue; // skipped before the page test: no page without a key
        if (k > 1 && c.page_break_due(c.y() + 1)) {
            c.new_page();
            c.set_y(15);
            new_page = true;
        }
        // Key 1 starts 5 mm below the rule and a later key 4 mm below the text before it. The
        // first key after a page change starts at 18 mm instead, and the flag is then reset so
        // that the keys after it follow on normally.
        const double top = k == 1 ? rule + 5 : (new_page ? 18 : c.y() + 4);
        new_page = false;
        c.set_font(family, 12, true);
        c.text_at(0, top, radio_key_label(k));
        c.set_font(family, 10);
        // Press stands above release. A dash fills the place of an empty one, so a key with only a
        // release line still takes two lines and the two cannot be confused.
        c.text_at(15, top, press.isEmpty() ? QStringLiteral(" -") : press);
        c.print_line();
        c.set_x(15);
        c.print_line(release.isEmpty() ? QStringLiteral(" -") : release);
    }
    c.end_doc();
}

} // namespace kvl
