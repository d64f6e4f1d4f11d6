/*
 * Builds and runs the form for an e-mail event: addresses, SMTP server with optional login, header
 * lines and message text. EmailFileContent is the exchange format between the widgets and the
 * rest: data() takes a snapshot for checking, saving and printing, and set_data() puts a loaded
 * file back. The number of the current mail lives in ctx_.events, not in the form, and together
 * with the project folder it determines the project file. Signals copy the envelope addresses into
 * the header fields, so the order in which fields are filled matters. changed_ records edits, and
 * code that fills the form itself resets or restores it.
 */
#include "studio/events/ui/email_form.h"

#include "common/ui/editor_support.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/print_canvas.h"
#include "common/ui/print_setup.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/events/event_files.h"
#include "studio/events/event_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kvl {

namespace {

// A twip is 1/1440 inch, so at 96 dpi 15 twips make one pixel and 7455 x 9000 twips come to 497 x
// 600 pixels.
constexpr int kDesignWidth = 7455; // twips
constexpr int kDesignHeight = 9000;
constexpr int kFrameWidth = 7230;
// Despite its name a count of characters, not twips: line_box() hands it to setMaxLength().
constexpr int kFieldWidth = CML_Satz::kTextWidth;

// Entries given as a number with German wording keep both parts, while those passed through text()
// become a finished string here, when the form is constructed.
EventEditor::Setup email_setup()
{
    EventEditor::Setup s;
    s.extension = QStringLiteral("CML");
    s.files.discard = {441, QStringLiteral("Bereits eingegebene Daten löschen ?")};
    s.files.discard_title = {442, QStringLiteral("Neue E-Mail")};
    s.files.open_title = text(430, QStringLiteral("Kavelo E-Mail Datei laden"));
    s.files.open_filter = QStringLiteral("Kavelo email        *.CML|*.cml");
    s.files.save_as_title = text(431, QStringLiteral("Kavelo E-Mail Datei speichern"));
    s.files.save_as_filter = s.files.open_filter;
    s.files.library_title = {431, QStringLiteral("Kavelo E-Mail Datei speichern")};
    s.files.close_question = {439, QStringLiteral("Halt !!  Sollen diese Daten im CML-Format gespeichert werden ?")};
    s.files.close_title = {440, QStringLiteral("Email Daten geändert")};
    s.files.no_project_file = QStringLiteral("Keine freie E-Mail-Nummer (0 bis 32000) vorhanden: nichts gespeichert !");
    return s;
}

// setText() moves the caret to the end and drops the undo history even when the text stays the
// same, so unchanged fields are left alone.
void set_if_different(QLineEdit* e, const QString& t)
{
    if (e->text() != t)
        e->setText(t);
}

} // namespace

// The order is fixed: build() creates the widgets that the later steps use, and resize() comes
// before the centring because move() works with the final width and height.
email_Form::email_Form(EventsContext& ctx, QWidget* parent)
    : EventEditor(ctx, email_setup(), parent)
{
    set_handover(&CML_LWPathFile_Uebergabe);
    build();
    Sprachtexte_setzen();
    resize(twips_to_pixels(kDesignWidth), twips_to_pixels(kDesignHeight));
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    // date_ exists only after build().
    date_->setText(today());
    // Last step, so that nothing done during construction counts as an edit by the user.
    changed_ = false;
}

email_Form::~email_Form() = default;

// The pattern is fixed and does not follow the system locale: the fifth of March begins with
// 05.03. and ends with a four-digit year.
QString email_Form::today()
{
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

void email_Form::build()
{
    setObjectName(QStringLiteral("email_Form"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 6);

    // The parts depend on each other: build_text_area() borrows the font of header_label_, which
    // build_data_frame() creates, and connect_fields() needs every widget in place.
    build_file_menu(outer, QStringLiteral("Schließen"));
    build_data_frame(outer);
    build_text_area(outer);
    connect_fields();
    // An unchecked box sends no toggled signal at the start, so the login fields are hidden by a
    // direct call.
    login_toggled(false);
}

// Everything above the message text.
void email_Form::build_data_frame(QVBoxLayout* outer)
{
    data_frame_ = new QWidget(this);
    data_frame_->setFixedWidth(twips_to_pixels(kFrameWidth));
    auto* dl = new QVBoxLayout(data_frame_);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addLayout(build_title_row());
    build_address_fields(dl);
    dl->addWidget(build_server_group());
    build_header_fields(dl);

    // The frame has a fixed width. The stretches on both sides keep it centred when the window is
    // widened, while the text area below takes the extra room.
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(data_frame_);
    centre->addStretch();
    outer->addLayout(centre);
}

// Title, date and symbol.
QLayout* email_Form::build_title_row()
{
    auto* top = new QHBoxLayout;
    auto* title = texts_.label(QStringLiteral("Elektronische Post"), 221, data_frame_);
    QFont tf = title->font();
    tf.setPointSizeF(14);
    tf.setBold(true);
    title->setFont(tf);
    auto* date_caption = texts_.label(QStringLiteral("Datum :"), 401, data_frame_);
    date_ = new QLabel(data_frame_);
    auto* logo = new QLabel(data_frame_);
    logo->setPixmap(QPixmap::fromImage(email_symbol()).scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    top->addWidget(title);
    top->addStretch();
    top->addWidget(date_caption);
    top->addWidget(date_);
    top->addSpacing(8);
    top->addWidget(logo);
    return top;
}

// Creates the field as a child of data_frame_; callers that place it in another container reparent
// it. A max of 0 sets no limit of its own and leaves the one built into QLineEdit. With a limit,
// longer text is cut, also when it comes from setText().
QLineEdit* email_Form::line_box(int tooltip_no, const QString& tooltip, int max)
{
    auto* e = new QLineEdit(data_frame_);
    if (max > 0)
        e->setMaxLength(max);
    e->setToolTip(tooltip);
    texts_.remember_tooltip(e, tooltip_no);
    FieldRule rule;
    rule.caret_home_on_leave = true;
    install_filter(e, rule);
    return e;
}

// The e-mail's name, sender and recipient.
void email_Form::build_address_fields(QVBoxLayout* dl)
{
    auto* l_name = texts_.label(QStringLiteral("Bezeichnung der E-Mail (Name)"), 402, data_frame_);
    name_ = line_box(403, QStringLiteral("Name bzw. Bezeichnung der E-Mail eingeben"), kFieldWidth);
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    dl->addWidget(l_name);
    dl->addWidget(name_);

    auto* addr = new QGridLayout;
    mailfrom_label_ = texts_.label(QStringLiteral("Quell-Adresse ="), 404, data_frame_);
    mailfrom_ = line_box(407, QStringLiteral("Eigene E-Mail Adresse eingeben"), kFieldWidth);
    rcptto_label_ = texts_.label(QStringLiteral("Ziel-Adresse ="), 405, data_frame_);
    rcptto_ = line_box(408, QStringLiteral("Zielemail Adresse eingeben"), kFieldWidth);
    auto* note = texts_.label(QStringLiteral("(jeweils nur 1 Adresse)"), 406, data_frame_);
    addr->addWidget(mailfrom_label_, 0, 0);
    addr->addWidget(mailfrom_, 0, 1);
    addr->addWidget(rcptto_label_, 1, 0);
    addr->addWidget(rcptto_, 1, 1);
    addr->addWidget(note, 2, 1);
    dl->addLayout(addr);
}

// Returns the finished box and leaves placing it to the caller. The second and third row hold the
// fields that login_toggled() shows and hides; login_ itself stays visible.
QGroupBox* email_Form::build_server_group()
{
    server_frame_ = texts_.group(QStringLiteral("SMTP-Server"), 409, data_frame_);
    auto* sl = new QGridLayout(server_frame_);
    auto* l_server = texts_.label(QStringLiteral("IP-Adresse oder Domänenname ="), 410, server_frame_);
    server_ = line_box(411, QStringLiteral("SMTP-Server als Name oder IP-Adresse eingeben"), kFieldWidth);
    // line_box() made the field a child of data_frame_, but it belongs to the box whose layout
    // holds it.
    server_->setParent(server_frame_);
    login_ = texts_.check_box(QStringLiteral("Anmeldung erforderlich"), 412, server_frame_);
    login_->setToolTip(QStringLiteral("Wenn eine Anmeldung erforderlich ist, hier bestätigen"));
    texts_.remember_tooltip(login_, 413);
    utf8_ = texts_.check_box(QStringLiteral("Verschlüsselung (UTF-8)"), 414, server_frame_);
    utf8_->setToolTip(QStringLiteral("Bei verschlüsselter Anmeldung nach UTF-8, hier bestätigen"));
    texts_.remember_tooltip(utf8_, 415);
    user_label_ = texts_.label(QStringLiteral("Name :"), 416, server_frame_);
    user_ = line_box(417, QStringLiteral("Benutzername eingeben"), 0);
    user_->setParent(server_frame_);
    password_label_ = texts_.label(QStringLiteral("Passwort :"), 418, server_frame_);
    password_ = line_box(419, QStringLiteral("Benutzer-Passwort eingeben"), 0);
    password_->setParent(server_frame_);
    // Only the display is masked; text() still returns the real characters, which is what data()
    // reads.
    password_->setEchoMode(QLineEdit::Password);
    sl->addWidget(l_server, 0, 0);
    sl->addWidget(server_, 0, 1, 1, 3);
    sl->addWidget(login_, 1, 0);
    sl->addWidget(utf8_, 1, 1, 1, 3);
    sl->addWidget(user_label_, 2, 0, Qt::AlignRight);
    sl->addWidget(user_, 2, 1);
    sl->addWidget(password_label_, 2, 2);
    sl->addWidget(password_, 2, 3);
    sl->setColumnStretch(1, 1);
    sl->setColumnStretch(3, 1);
    return server_frame_;
}

void email_Form::build_header_fields(QVBoxLayout* dl)
{
    header_label_ = texts_.label(QStringLiteral("E-Mail Kopfdaten"), 420, data_frame_);
    QFont hf = header_label_->font();
    hf.setBold(true);
    header_label_->setFont(hf);
    dl->addWidget(header_label_);
    auto* head = new QGridLayout;
    from_label_ = texts_.label(QStringLiteral("Von :"), 421, data_frame_);
    from_ = line_box(424, QStringLiteral("E-Mail Kopfdaten (Von wem die E-Mail kommt)"), kFieldWidth);
    to_label_ = texts_.label(QStringLiteral("An :"), 422, data_frame_);
    to_ = line_box(425, QStringLiteral("E-Mail Kopfdaten (An wem die E-Mail geht)"), kFieldWidth);
    subject_label_ = texts_.label(QStringLiteral("Betreff :"), 423, data_frame_);
    subject_ = line_box(426, QStringLiteral("E-Mail Kopfdaten (Betreff/Grund der E-Mail)"), kFieldWidth);
    head->addWidget(from_label_, 0, 0);
    head->addWidget(from_, 0, 1);
    head->addWidget(to_label_, 1, 0);
    head->addWidget(to_, 1, 1);
    head->addWidget(subject_label_, 2, 0);
    head->addWidget(subject_, 2, 1);
    dl->addLayout(head);
}

// The message text, its counter, the file name and the save button.
void email_Form::build_text_area(QVBoxLayout* outer)
{
    auto* tl = new QHBoxLayout;
    text_label_ = texts_.label(QStringLiteral("E-Mail Text"), 427, this);
    // Needs build_header_fields() to have run, because the bold font is taken from its label.
    text_label_->setFont(header_label_->font());
    // The limit is written out in this label and its translations, while the enforced value is
    // kEmailTextLimit. A change to one has to be repeated in the other.
    auto* limit = texts_.label(QStringLiteral("(max. 2400)"), 428, this);
    counter_ = new QLabel(QStringLiteral("0"), this);
    tl->addWidget(text_label_);
    tl->addStretch();
    tl->addWidget(limit);
    tl->addWidget(counter_);
    outer->addLayout(tl);
    text_ = new QPlainTextEdit(this);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next widget, so no tab character can be typed into the message.
    text_->setTabChangesFocus(true);
    text_->setMinimumHeight(twips_to_pixels(640));
    text_limit_ = new TextLimit(text_, kEmailTextLimit);
    outer->addWidget(text_, 1);

    auto* bottom = new QHBoxLayout;
    file_label_ = new QLabel(this);
    file_label_->setStyleSheet(QStringLiteral("color: #404040"));
    bottom->addWidget(file_label_, 1);
    bottom->addWidget(build_save_button(QStringLiteral("Speichern")));
    outer->addLayout(bottom);
}

// Copies, login fields, counter and the changed mark.
void email_Form::connect_fields()
{
    // One-way copies: each change of the sender replaces from_, and each change of the recipient
    // replaces to_. The header fields can then be edited on their own, but the next change of the
    // address overwrites them again. textChanged also fires for setText(), which is why set_data()
    // has to keep its order.
    connect(mailfrom_, &QLineEdit::textChanged, this, [this](const QString& t) { from_->setText(t); });
    connect(rcptto_, &QLineEdit::textChanged, this, [this](const QString& t) { to_->setText(t); });
    // toggled also fires for setChecked(), so loading or clearing a mail shows or hides the login
    // fields as well.
    connect(login_, &QCheckBox::toggled, this, [this](bool on) { login_toggled(on); });
    connect(text_, &QPlainTextEdit::textChanged, this, [this] { update_counter(); });
    // clicked, unlike toggled, is not sent by setChecked(), so only the user's own action on a box
    // sets the mark here.
    for (QCheckBox* c : {login_, utf8_})
        connect(c, &QCheckBox::clicked, this, [this] { changed_ = true; });
    for (QLineEdit* e : {name_, mailfrom_, rcptto_, server_, user_, password_, from_, to_, subject_}) {
        watch_edits(e, [this] { changed_ = true; });
        // Passes key presses to eventFilter() for the Enter chain. text_ is left out on purpose of
        // function: there Enter has to start a new line.
        e->installEventFilter(this);
    }
    watch_edits(text_, [this] { changed_ = true; });
    for (QCheckBox* c : {login_, utf8_})
        c->installEventFilter(this);
}

// Hiding does not empty anything: the UTF-8 box, user name and password keep their values and
// data() still reports them.
void email_Form::login_toggled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{utf8_, user_label_, user_, password_label_, password_})
        w->setVisible(on);
}

void email_Form::update_counter()
{
    // The widget separates lines with a single LF, while data() passes the text through to_crlf().
    // Two lines of three characters are 7 characters in the widget but 8 with CRLF, so the plain
    // length would show too little.
    counter_->setText(QString::number(crlf_length(text_->toPlainText())));
}

// ---------------------------------------------------------------------------------------------
// Data.

EmailFileContent email_Form::data() const
{
    // Takes the fields as they stand, without trimming or checking; EML_Daten_pruefen() works on
    // such a snapshot.
    EmailFileContent m;
    m.name = name_->text();
    m.server = server_->text();
    m.sender = mailfrom_->text();
    m.recipient = rcptto_->text();
    m.user = user_->text();
    m.password = password_->text();
    m.from = from_->text();
    m.to = to_->text();
    m.subject = subject_->text();
    m.date = date_->text();
    m.login = login_->isChecked();
    m.utf8 = utf8_->isChecked();
    m.text = to_crlf(text_->toPlainText());
    return m;
}

// Replaces every field including the date. It does not look after changed_; the caller has to save
// and restore it.
void email_Form::set_data(const EmailFileContent& m)
{
    name_->setText(m.name);
    server_->setText(m.server);
    // Sender and recipient must be set before from_ and to_, because each triggers its copy. With
    // sender a@b and From "Office", from_ first becomes a@b and then "Office"; in the reverse
    // order "Office" would be lost.
    mailfrom_->setText(m.sender);
    rcptto_->setText(m.recipient);
    login_->setChecked(m.login);
    utf8_->setChecked(m.utf8);
    user_->setText(m.user);
    password_->setText(m.password);
    from_->setText(m.from);
    to_->setText(m.to);
    subject_->setText(m.subject);
    date_->setText(m.date);
    // The two calls belong together: leaving between them would keep the limit suspended for later
    // typing.
    text_limit_->set_suspended(true);
    text_->setPlainText(to_lf(m.text));
    text_limit_->set_suspended(false);
}

// ---------------------------------------------------------------------------------------------
// Files.

bool email_Form::EML_Datei_laden(const QString& path)
{
    // The kvl:: prefix is needed, since inside the class the plain name finds this method and not
    // the free function. The current contents go in as second argument, and the form is touched
    // only after the result has proved good, so a failed load leaves it as it was.
    const Result<EmailFileContent> mail = kvl::EML_Datei_laden(path, data());
    if (!mail) {
        PromptService::message(this, with_reason(text(432, QStringLiteral("Dies ist keine Kavelo E-Mail Datei oder fehlerhaft !")), mail),
                               kStudioTitle, QMessageBox::Warning);
        return false;
    }
    // Filling the fields must not alter the mark. It is put back to its former value rather than
    // to false, so a mark that was already set survives the load.
    const bool was_changed = changed_;
    set_data(*mail);
    changed_ = was_changed;
    file_label_->setText(Dateiname_aus_Pfad(path));
    setWindowTitle(trim_blanks(path));
    return true;
}

WriteResult email_Form::write_file(const QString& path)
{
    return kvl::EML_Datei_speichern(path, data());
}

QString email_Form::project_file() const
{
    // The path follows the numbers held in ctx_.events, so setting Email_Nr in new_item() also
    // changes the file this refers to.
    return email_project_file(ctx_.project_folder(), ctx_.events.Email_System_Nr, ctx_.events.Email_Nr);
}

std::optional<QString> email_Form::library_file(const QString& folder) const
{
    // Depends on the name as currently typed, and the result may be empty, so callers have to test
    // it.
    return email_library_file(folder, name_->text());
}

QString email_Form::library_folder() const
{
    return ctx_.folders.CML;
}

QString email_Form::item_name() const
{
    return name_->text();
}

// Runs the check on a copy and writes name, addresses and server back even when the check fails,
// so the user sees the values that were judged. A sender or recipient that comes back altered goes
// through the textChanged copy too and replaces from_ or to_.
bool email_Form::EML_Daten_pruefen()
{
    EmailFileContent m = data();
    const EmailCheck check = kvl::EML_Daten_pruefen(m);
    set_if_different(name_, m.name);
    set_if_different(mailfrom_, m.sender);
    set_if_different(rcptto_, m.recipient);
    set_if_different(server_, m.server);
    if (check.ok())
        return true;
    // Stays null for EmailField::None, which means the message has no field to go to.
    QWidget* focus = nullptr;
    switch (check.focus) {
    case EmailField::Name: focus = name_; break;
    case EmailField::MailFrom: focus = mailfrom_; break;
    case EmailField::RcptTo: focus = rcptto_; break;
    case EmailField::SmtpServer: focus = server_; break;
    case EmailField::Username: focus = user_; break;
    case EmailField::Password: focus = password_; break;
    case EmailField::None: break;
    }
    show_input_error(this, check.text_no, check.german, focus);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Commands.

void email_Form::clear_data()
{
    // name_ and the date are left alone here; new_item() resets those.
    for (QLineEdit* e : {mailfrom_, rcptto_, server_, user_, password_, from_, to_, subject_})
        e->clear();
    text_->clear();
    // Also hides the login fields, through the toggled signal, if the box was checked.
    login_->setChecked(false);
    utf8_->setChecked(false);
}

void email_Form::new_item()
{
    name_->clear();
    date_->setText(today());
    // The result is tested for presence, not for its value, so number 0 counts as a free number.
    const std::optional<int> nr =
        first_free_number(ctx_.project_folder(), ctx_.events.Email_System_Nr, QStringLiteral("cml"));
    // Numbers up to 32000 fit into qint16, whose maximum is 32767. Without a free number the
    // marker kNoFreeNumber replaces the old one, so the new mail does not keep pointing at the
    // previous mail's file.
    ctx_.events.Email_Nr = nr ? qint16(*nr) : kNoFreeNumber;
    if (!nr)
        PromptService::message(this, setup_.files.no_project_file, kStudioTitle, QMessageBox::Critical);
    name_->setFocus();
}

void email_Form::mnu_Drucken()
{
    if (!run_print_setup(ctx_.print, this))
        return;
    // Lets pending events such as repainting run once the setup dialog is finished, before
    // printing occupies the thread.
    QApplication::processEvents();
    EML_Datei_drucken();
}

// ---------------------------------------------------------------------------------------------
// Events.

bool email_Form::eventFilter(QObject* watched, QEvent* e)
{
    // Turns Enter into a step to the next field. The type test must come first, because the cast
    // is valid only for key events. Returning false passes the event on unchanged.
    if (e->type() != QEvent::KeyPress || !is_enter(static_cast<QKeyEvent*>(e)->key()))
        return false;
    // With login off the path is server_, login_, from_; with it on, utf8_, user_ and password_
    // come in between. The visibility tests keep the focus from landing on a hidden field.
    QWidget* next = nullptr;
    if (watched == name_)
        next = mailfrom_;
    else if (watched == mailfrom_)
        next = rcptto_;
    else if (watched == rcptto_)
        next = server_;
    else if (watched == server_)
        next = login_;
    else if (watched == login_)
        next = utf8_->isVisible() ? static_cast<QWidget*>(utf8_) : from_;
    else if (watched == utf8_)
        next = user_->isVisible() ? static_cast<QWidget*>(user_) : from_;
    else if (watched == user_)
        next = password_->isVisible() ? static_cast<QWidget*>(password_) : from_;
    else if (watched == password_)
        next = from_;
    else if (watched == from_)
        next = to_;
    else if (watched == to_)
        next = subject_;
    else if (watched == subject_)
        next = text_;
    if (!next)
        return false;
    next->setFocus();
    // Consumes the key, so the field that was left does not handle Enter as well.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Print-out.

void email_Form::EML_Datei_drucken()
{
    // Prints what the form shows at this moment, saved or not. The first page is a form with fixed
    // positions; the message text follows and may run over several pages.
    PrintCanvas c(ctx_.print, this);
    if (!c.begin())
        return;
    const QString family = PrintCanvas::kDefaultFamily;
    const EmailFileContent m = data();
    const QString name = trim_blanks(m.name);

    c.set_font(family, 8);
    c.print_line();
    c.set_font(family, 18, true);
    if (!c.is_monochrome())
        c.picture(email_symbol(), 170, 1, 15, 15);
    c.print_line(QStringLiteral("Kavelo CML:   ") + QString::number(ctx_.events.Email_Nr) + QStringLiteral("  (") +
                 file_label_->text() + QLatin1Char(')'));
    c.set_font(family, 12, true);
    c.print_line();
    c.print_line(name + QStringLiteral("            (") + text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') +
                 QString::number(c.page()) + QLatin1Char(')'));
    c.set_font(family, 8);
    c.print_line();
    // The blocks below are placed in millimetres from this point, so their spacing does not depend
    // on how tall the heading lines came out.
    const double y0 = c.y_mm();

    // Prints a bold label at 20 mm and its value at 80 mm on the same height. It leaves the
    // regular font of the given size active, so text printed afterwards sets its own font where it
    // needs another.
    auto pair = [&](double y, double size, const QString& label, const QString& value) {
        c.set_font(family, size, true);
        c.text_at(20, y, label);
        c.set_font(family, size, false);
        c.text_at(80, y, trim_blanks(value));
    };
    c.line(0, y0 + 5, 190, y0 + 5);
    pair(y0 + 10, 12, mailfrom_label_->text(), m.sender);
    pair(y0 + 20, 12, rcptto_label_->text(), m.recipient);
    c.line(0, y0 + 30, 190, y0 + 30);
    pair(y0 + 35, 12, server_frame_->title(), m.server);
    c.set_font(family, 10, false);
    if (m.login)
        c.text_at(30, y0 + 45, login_->text());
    // The UTF-8 box keeps its tick while hidden, so it is printed only together with the login.
    if (m.utf8 && m.login)
        c.text_at(30, y0 + 50, utf8_->text());
    pair(y0 + 60, 10, user_label_->text(), m.user);
    // One asterisk for each character left after trimming: a password of eight characters prints
    // as eight asterisks.
    pair(y0 + 65, 10, password_label_->text(), QString(trim_blanks(m.password).size(), QLatin1Char('*')));
    c.line(0, y0 + 75, 190, y0 + 75);
    c.set_font(family, 12, true);
    c.text_at(20, y0 + 80, header_label_->text());
    pair(y0 + 90, 10, from_label_->text(), m.from);
    pair(y0 + 95, 10, to_label_->text(), m.to);
    pair(y0 + 100, 10, subject_label_->text(), m.subject);
    c.line(0, y0 + 110, 190, y0 + 110);
    c.line(0, y0 + 111, 190, y0 + 111);
    c.set_font(family, 12, true);
    c.text_at(0, y0 + 116, text_label_->text());

    // The message text, wrapped at the line's width and continued on further pages.
    c.set_page_header([&](PrintCanvas& p) {
        // Registered only now because page one already has its heading from above. The page number
        // is read when the header runs, so each page shows its own. name and family are captured
        // by reference and have to live until printing ends.
        p.set_font(family, 12, true);
        p.print_line(name + QStringLiteral("            (") + text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') +
                     QString::number(p.page()) + QLatin1Char(')'));
    });
    c.set_font(family, 10, false);
    double y = y0 + 126;
    const QStringList lines = to_lf(trim_blanks(m.text)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // An empty line still passes through the loop once: hi is 0, the search is skipped,
        // left(1) yields nothing and a blank line is printed. A plain while loop would swallow it.
        QString rest = line;
        do {
            // The longest head that fits into 190 mm (at least one character).
            int lo = 1, hi = int(rest.size());
            // Binary search over the length. With 10 characters of which 6 fit, mid is 6 (fits),
            // then 8 and 7 (too wide), which leaves 6. The + 1 rounds mid up; without it lo = 4
            // and hi = 5 would give mid = 4 again and again.
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (c.text_width(rest.left(mid)) <= 190)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            int fit = lo;
            // Text remains, so the cut moves back behind the last blank. "one two three" with room
            // for 9 characters has its last blank at index 7, prints "one two " and continues with
            // "three". With no blank, or only one at the very start, the word is cut at the full
            // width.
            if (fit < rest.size()) {
                const qsizetype blank = rest.left(fit).lastIndexOf(QLatin1Char(' '));
                if (blank > 0)
                    fit = int(blank) + 1;
            }
            // Checked before each printed piece. On a new page the text restarts at 15, and the
            // font has to be set again because the page header switched to 12 point bold.
            if (c.break_page_if_due(y)) {
                y = 15;
                c.set_font(family, 10, false);
            }
            c.move_to(0, y);
            c.print_line(rest.left(fit));
            y = c.y();
            // fit is at least 1, so the rest shrinks with each pass and the loop ends even when a
            // single character is wider than the line.
            rest = rest.mid(fit);
        } while (!rest.isEmpty());
    }
    c.end_doc();
}

} // namespace kvl
