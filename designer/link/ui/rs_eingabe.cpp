/*
 * Lets the user choose between a serial port, a TCP address and the virtual server, writes the
 * choice into the link's parameters and opens the link. The fields are filled once at
 * construction, and OK copies them back. For the virtual server, OK does not finish at once: it
 * loads the control-link client and polls it by timer until it is linked or the time is up. During
 * that wait OK, Cancel and the close box do nothing, and every OK ends in finish(), whether or not
 * the server answered.
 */
#include "designer/link/ui/rs_eingabe.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/ui/editor_support.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/link/designer_link.h"
#include "designer/link/ui/dde_client_form.h"

namespace kvl::pandrel {

namespace {

constexpr int kWidthTwips = 4470;
constexpr int kHeightTwips = 7035;

QString control_link_off_text(const RuntimeFolderProblem& p)
{
    QString why;
    switch (p.why) {
    case RuntimeFolderProblem::Why::NotMade: why = QStringLiteral("lässt sich nicht anlegen"); break;
    case RuntimeFolderProblem::Why::NotAFolder: why = QStringLiteral("ist kein Ordner"); break;
    case RuntimeFolderProblem::Why::OtherOwner: why = QStringLiteral("gehört dem Benutzer %1").arg(p.owner); break;
    // Base 8 shows the mode in the usual Unix notation: 493 appears as 755, to be compared with
    // the 700 in the text.
    case RuntimeFolderProblem::Why::NotPrivate: why = QStringLiteral("hat die Rechte %1 statt 700").arg(p.mode, 0, 8); break;
    }
    return QStringLiteral("Keine Steuerverbindung zum virtuellen Server: der Ordner \"%1\" %2.\n"
                          "Das Projekt wird dem Server nicht übergeben.")
        .arg(QDir::toNativeSeparators(p.folder), why);
}

} // namespace

// The callback captures the address of the parameter because the base class is constructed before
// the member link_ is bound.
RS_EINGABE::RS_EINGABE(PandrelState& st, DesignerLink& link, bool studio_reference,
                       std::function<DDE_Client_form*()> dde, QWidget* parent)
    : ConnectionDialog([l = &link](bool on) { l->set_connection_dialog_showing(on); }, parent), st_(st), link_(link),
      dde_(std::move(dde))
{
    add_rule();
    virtual_server_ = new QRadioButton(QStringLiteral("KAVELO virtueller Server"), this);
    texts_.remember(virtual_server_, 1095);
    c_.options->addButton(virtual_server_, 0);
    QWidget::setTabOrder(c_.tcp, virtual_server_);
    top()->addWidget(virtual_server_);
    label7_ = new QLabel(QStringLiteral("Hilfs-Programm für Tests ohne KAVELO Hardware"), this);
    label7_->setWordWrap(true);
    texts_.remember(label7_, 1096);
    top()->addWidget(label7_);
    label8_ = new QLabel(this);
    label8_->setWordWrap(true);
    top()->addWidget(label8_);
    add_buttons();
    connect(c_.ok, &QPushButton::clicked, this, &RS_EINGABE::on_ok);
    connect(c_.cancel, &QPushButton::clicked, this, &RS_EINGABE::on_cancel);
    // Connected before load_values() runs, so an address loaded from the settings or the project
    // passes through the filter too.
    connect(c_.host, &QLineEdit::textChanged, this, &RS_EINGABE::filter_host_text);

    setMinimumSize(twips_to_pixels(kWidthTwips), twips_to_pixels(kHeightTwips));
    resize(minimumSize());
    center_on_screen();

    const bool has_reference = studio_reference;
    label8_->setText(has_reference ? QStringLiteral("Studio Ref.-Projekt vorhanden")
                                   : QStringLiteral("Kein Ref.-Studio Projekt vorhanden"));
    label8_->setStyleSheet(has_reference ? QStringLiteral("color: #00C000;") : QStringLiteral("color: red;"));
    texts_.remember(label8_, has_reference ? 1097 : 1098);
    Sprachtexte_setzen();
    load_values();
}

RS_EINGABE::~RS_EINGABE() = default;

void RS_EINGABE::load_values()
{
    const Schnittstellen_Parameter& p = link_.Verbindungs_Param();
    // Adding entries to an empty combo box selects the first one, so the index is set afterwards.
    // With -1 the box shows no choice, and on_ok then keeps the stored setting instead of
    // replacing it with a default.
    auto fill = [](QComboBox* box, const QStringList& entries, int selected) {
        box->addItems(entries);
        box->setCurrentIndex(selected);
    };
    fill_comport(p.Comport, link_.ini_file());
    fill(Baudrate(), baud_entries(), -1);
    for (int i = 0; i < Baudrate()->count(); ++i)
        if (trim_blanks(p.Baud) == Baudrate()->itemText(i).trimmed())
            Baudrate()->setCurrentIndex(i);
    fill(Databit(), {QStringLiteral(" 8")}, trim_blanks(p.DataBit) == QLatin1String("8") ? 0 : -1);
    fill(Stopbit(), {QStringLiteral("1")}, trim_blanks(p.StopBit) == QLatin1String("1") ? 0 : -1);
    // The position in this list is used as the index into parity_entries(), so both must keep the
    // same order; an unknown letter gives -1.
    const int parity = QStringList{"N", "E", "O"}.indexOf(trim_blanks(p.Parity));
    fill(Parity(), parity_entries(), parity);
    fill(Handshake(), {QStringLiteral("(none)   ")}, p.Handshake == 0 ? 0 : -1);

    // Once the link was used, the address and port last used; before, the project's server
    // (port 8010 when it has none, the settings' address).
    if (link_.opened_once() && p.TCP_Port > 0) {
        c_.port->setText(QString::number(p.TCP_Port));
        c_.host->setText(trim_blanks(p.IP_Addr));
    } else {
        c_.port->setText(st_.PROJEKT_Daten.ServerPort != 0 ? QString::number(st_.PROJEKT_Daten.ServerPort)
                                                         : QStringLiteral("8010"));
        const QString server_ip = trim_blanks(st_.PROJEKT_Daten.ServerIP);
        c_.host->setText(server_ip.isEmpty() ? trim_blanks(p.IP_Addr) : server_ip);
    }
    select_option(p.Selektion);
}

// Runs at each change of the address text and corrects it in place. setText() below raises
// textChanged again, and filtering_ stops that nested call. Typing the 6 of "256" makes a part
// reach 256, so the character before the cursor is taken out and "25" remains; "10,0" becomes
// "10.0".
void RS_EINGABE::filter_host_text()
{
    if (filtering_)
        return;
    filtering_ = true;
    // Digits and points; "," becomes "."; at most four parts, each below 256.
    QString t = c_.host->text();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QString kept;
    for (QChar c : t)
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('.'))
            kept += c;
    const QStringList parts = kept.split(QLatin1Char('.'));
    bool bad = parts.size() > 4;
    for (const QString& part : parts) {
        // An empty part, such as the one after the point in "192.", ends the check, so a
        // half-typed address is accepted.
        if (part.isEmpty())
            break;
        if (part.toInt() >= 256)
            bad = true;
    }
    if (bad) {
        // The last typed character is removed again.
        const int pos = c_.host->cursorPosition();
        if (pos > 0)
            kept.remove(pos - 1, 1);
    }
    if (kept != c_.host->text()) {
        // setText() moves the cursor to the end, so its old place is restored, one further left
        // when a character was removed.
        const int pos = c_.host->cursorPosition();
        c_.host->setText(kept);
        c_.host->setCursorPosition(qMin(int(kept.size()), qMax(0, pos - (bad ? 1 : 0))));
    }
    filtering_ = false;
}

void RS_EINGABE::closeEvent(QCloseEvent* e)
{
    if (waiting()) {
        e->ignore();
        return;
    }
    // The close box drops the waiting direct command (and its flag); the queue keeps its text.
    if (isVisible())
        link_.clear_Direktkommando();
    QDialog::closeEvent(e);
}

// Goes further than the close box: the transmit queue is emptied as well, and the terminal is
// asked to stop its watch.
void RS_EINGABE::on_cancel()
{
    if (waiting())
        return;
    link_.clear_Direktkommando();
    link_.clear_transmit_queue();
    Q_EMIT watch_stop_requested();
    reject();
}

void RS_EINGABE::on_ok()
{
    if (waiting())
        return;
    Schnittstellen_Parameter& p = link_.Verbindungs_Param();
    // Entries count from 0 and ports from 1, so the entry at index 2 is stored as "3".
    if (Comport()->currentIndex() >= 0)
        p.Comport = QString::number(Comport()->currentIndex() + 1);
    if (Baudrate()->currentIndex() >= 0)
        p.Baud = fixed_width(Baudrate()->currentText().trimmed(), 6);
    if (Databit()->currentIndex() >= 0)
        p.DataBit = Databit()->currentText().trimmed();
    if (Stopbit()->currentIndex() >= 0)
        p.StopBit = fixed_width(Stopbit()->currentText().trimmed(), 3);
    if (const QString parity = chosen_parity(); !parity.isEmpty())
        p.Parity = parity;
    if (Handshake()->currentIndex() == 0)
        p.Handshake = 0;
    const bool virtual_server = virtual_server_->isChecked();
    if (virtual_server) {
        p.TCP_Port = DesignerLink::virtual_server_port();
        p.IP_Addr = QStringLiteral("127.0.0.1");
    } else {
        const double port = Val(trim_blanks(c_.port->text()));
        // The limit comes before the cast because converting a double beyond the range of qint32
        // is undefined; 99999999999 is stored as 2147483647.
        p.TCP_Port = port > 2147483647.0 ? 2147483647 : qint32(port); // above 65535 the opening reports it
        p.IP_Addr = trim_blanks(c_.host->text());
    }
    // 2 stands for the virtual server as well as for a typed address; the two differ only in the
    // port and address set above.
    p.Selektion = c_.serial->isChecked() ? 1 : 2;

    if (virtual_server) {
        // With no loader, or when it returns null, there is nothing to wait for and the link is
        // opened directly.
        waiting_for_ = dde_ ? dde_() : nullptr;
        if (waiting_for_) {
            busy_.emplace();
            waiting_for_->load();
            wait_timer_ = new QTimer(this);
            wait_timer_->setInterval(kPollMs);
            connect(wait_timer_, &QTimer::timeout, this, &RS_EINGABE::wait_step);
            // waiting() becomes true here, as it needs both the timer and a running clock;
            // wait_step() would return at once without the clock.
            wait_clock_.start();
            wait_timer_->start();
            // The first check is made immediately, so a server that is already linked costs no 100
            // ms delay.
            wait_step();
            return;
        }
    }
    finish();
}

void RS_EINGABE::wait_step()
{
    if (!wait_clock_.isValid())
        return;
    const bool up = waiting_for_ && waiting_for_->linked();
    // Gives up at the first check at or after 3500 ms, which is about 35 ticks.
    if (!up && wait_clock_.elapsed() < kWaitMs)
        return;
    // The wait is ended before the message and finish(), so a late tick finds the clock invalid
    // and cannot finish a second time.
    wait_timer_->stop();
    wait_clock_.invalidate();
    busy_.reset();
    if (up) {
        const QString ref = st_.studio_reference();
        waiting_for_->set_DDE_Textbox(QStringLiteral("FILE=") + ref);
    } else if (const auto problem = waiting_for_ ? waiting_for_->folder_problem() : std::nullopt) {
        PromptService::message(this, control_link_off_text(*problem), windowTitle(), QMessageBox::Warning);
    }
    // Reached on a timeout too; without a folder problem the link is then opened with no message.
    finish();
}

void RS_EINGABE::finish()
{
    link_.Verbindung_herstellen();
    accept();
}

} // namespace kvl::pandrel
