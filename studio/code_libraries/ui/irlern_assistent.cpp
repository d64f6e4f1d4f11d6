/*
 * Runs a five-page modal wizard that takes a learn mode and a function name, starts a learn
 * sequence over a device link and closes with accept or reject. Page changes go through
 * IRlern_Seite_anzeigen, which sets the buttons and focus and, on page 4, starts the sequencer.
 * The sequencer answers by signals: "changed" refreshes the learn page and "learned" brings up
 * page 5. Construction order matters: sequencer first, then the widgets, then the first page. A
 * timer blinks the current step in the side panel until the dialog ends.
 */
#include "studio/code_libraries/ui/irlern_assistent.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/vb_number.h"
#include "studio/code_libraries/ui/ir_dialog_layout.h"
#include "studio/core/korvex_state.h"
#include "studio/link/ui/link_windows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kvl {

namespace {

// Time between two toggles of the step label, so a full on and off cycle takes 1000 ms.
constexpr int kBlinkMs = 500;
constexpr int kBelowTwips = 900;
// In characters, not pixels: it is the maximum length of the name field.
constexpr int kNameWidth = 30;

// Turns each CR LF pair into one line feed for display in a QLabel; a lone CR or LF stays as it
// is.
QString shown(const QString& t)
{
    QString s = t;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QLabel* title_label(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    // Scales the font the label starts with, so 10 pt becomes 13.5 pt.
    f.setPointSizeF(f.pointSizeF() * 1.35);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A remote control sending towards the controller (Image4).
QPixmap remote_picture()
{
    QPixmap pm(72, 96);
    // A new QPixmap has undefined content; the transparent fill also lets the page background show
    // around the drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(22, 30, 28, 62), 6, 6);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(QPointF(36, 40), 4, 4);
    p.setBrush(QColor(210, 210, 215));
    // Twelve keys, with centres at x 29, 36, 43 and y 53, 62, 71, 80, which keeps them inside the
    // body (x 22 to 50, y 30 to 92).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) p.drawEllipse(QPointF(29 + 7 * c, 53 + 9 * r), 2.4, 2.4);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree: start 45, span 90, so just the top quarter is
    // drawn. The three circles share the centre (36, 24) and have radii 8, 15 and 22.
    for (int k = 0; k < 3; ++k) p.drawArc(QRectF(28 - 7 * k, 16 - 7 * k, 16 + 14 * k, 16 + 14 * k), 45 * 16, 90 * 16);
    return pm;
}

} // namespace

IRlern_Assistent::IRlern_Assistent(const KorvexState& st, DeviceLink& link, int row, const QString& name, qint16 dev,
                                   qint16 port, QWidget* over)
    : QDialog(over), st_(st), link_(link), over_(over)
{
    setModal(true);
    seq_ = new IrLearnSequencer(link_, st_, dev, port, this);
    build();
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
    row_no_->setText(QString::number(row));
    name_->setText(trim_blanks(name));
    // The button group is exclusive, so from here on one mode is checked at any time and mode()
    // finds it.
    modes_[0]->setChecked(true);
    mode_info_->setText(shown(ir_learn_mode_text(IrLearnMode::Normal)));
    connect(seq_, &IrLearnSequencer::changed, this, &IRlern_Assistent::show_state);
    connect(seq_, &IrLearnSequencer::learned, this, [this] { IRlern_Seite_anzeigen(5); });
    // The sequencer only asks for the connection dialog; opening a window is left to this class.
    connect(seq_, &IrLearnSequencer::connection_dialog_requested, this, [this] { show_connection_dialog(link_); });
    IRlern_Seite_anzeigen(1);
    // Brings the learn page in line with the sequencer's state once by hand, as no "changed"
    // signal need have arrived yet.
    show_state();
    blink_->start();
}

IRlern_Assistent::~IRlern_Assistent() = default;

void IRlern_Assistent::build()
{
    setWindowTitle(QStringLiteral("Infrarot Lern - Assistent"));
    // Captions are registered under a text number here and applied by Sprachtexte_setzen right
    // after build(), so a new caption has to be registered before build() returns.
    texts_.remember_title(this, 487);
    // The buttons first: the pages send the focus to "Weiter >".
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    zurueck_ = new QPushButton(QStringLiteral("< Zurück"), this);
    weiter_ = new QPushButton(QStringLiteral("Weiter >"), this);
    fertig_ = new QPushButton(QStringLiteral("Fertigstellen"), this);
    texts_.remember(cancel_, 61);
    texts_.remember(zurueck_, 493);
    texts_.remember(weiter_, 492);
    texts_.remember(fertig_, 491);
    // Push buttons in a QDialog are auto-default, so Enter in a field would click one of them.
    // With that off, Enter is left to the focus handlers on the mode and name pages.
    for (QPushButton* b : {cancel_, zurueck_, weiter_, fertig_}) b->setAutoDefault(false);

    auto* v = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    v->addLayout(body, 1);

    // The steps, the current one blinking, and the row learned into.
    auto* side = new QFrame(this);
    side->setFrameShape(QFrame::StyledPanel);
    // Without this the frame would not paint its own Window colour. The labels inside inherit the
    // palette and so get white text.
    side->setAutoFillBackground(true);
    QPalette pal = side->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    side->setPalette(pal);
    auto* sv = new QVBoxLayout(side);
    const struct {
        const char* caption;
        int text_no;
    } steps[kPages] = {{"Start", 263},
                       {"Lern-Modus bestimmen", 488},
                       {"Funktionsbezeichnung", 489},
                       {"Lernvorgang", 490},
                       {"Fertigstellen", 491}};
    for (int i = 0; i < kPages; ++i) {
        steps_[i] = new QLabel(QString::fromUtf8(steps[i].caption), side);
        QSizePolicy sp = steps_[i]->sizePolicy();
        // A blinking label keeps its place in the layout while hidden; otherwise the steps below
        // it would jump at each tick.
        sp.setRetainSizeWhenHidden(true);
        steps_[i]->setSizePolicy(sp);
        texts_.remember(steps_[i], steps[i].text_no);
        sv->addWidget(steps_[i]);
    }
    sv->addStretch();
    auto* l5 = new QLabel(QStringLiteral("Tabellenzeile"), side);
    texts_.remember(l5, 399);
    row_no_ = sunken_value_label(side);
    row_no_->setAutoFillBackground(true);
    // Needs its own colours, since the white text inherited from the panel would vanish on a white
    // field.
    QPalette rp = row_no_->palette();
    rp.setColor(QPalette::Window, Qt::white);
    rp.setColor(QPalette::WindowText, Qt::black);
    row_no_->setPalette(rp);
    auto* rowline = new QHBoxLayout;
    rowline->addWidget(l5);
    rowline->addWidget(row_no_);
    rowline->addStretch();
    sv->addLayout(rowline);
    side->setMinimumWidth(twips_to_pixels(2500));
    body->addWidget(side);

    stack_ = new QStackedWidget(this);
    // The order of these calls fixes the page numbers: page n lies at stack index n - 1, which
    // IRlern_Seite_anzeigen relies on.
    stack_->addWidget(build_start_page());
    stack_->addWidget(build_mode_page());
    stack_->addWidget(build_name_page());
    stack_->addWidget(build_learn_page());
    stack_->addWidget(build_finish_page());
    body->addWidget(stack_, 1);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    v->addWidget(rule);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addStretch();
    buttons->addWidget(zurueck_);
    buttons->addWidget(weiter_);
    buttons->addSpacing(12);
    buttons->addWidget(fertig_);
    v->addLayout(buttons);

    connect(weiter_, &QPushButton::clicked, this, &IRlern_Assistent::next);
    connect(zurueck_, &QPushButton::clicked, this, &IRlern_Assistent::previous);
    connect(fertig_, &QPushButton::clicked, this, &IRlern_Assistent::on_finish);
    connect(cancel_, &QPushButton::clicked, this, &IRlern_Assistent::reject);

    blink_ = new QTimer(this);
    blink_->setInterval(kBlinkMs);
    connect(blink_, &QTimer::timeout, this, &IRlern_Assistent::blink_tick);
    resize(twips_to_pixels(8600), twips_to_pixels(5400));
}

QWidget* IRlern_Assistent::build_start_page()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* title = title_label(QStringLiteral("Start"), w); // Label11
    texts_.remember(title, 263);
    v->addWidget(title);
    auto* l7 = new QLabel(QStringLiteral("Assistent"), w);
    texts_.remember(l7, 494);
    v->addWidget(l7);
    v->addSpacing(12);
    // One sentence split over three labels, each with its own text number, so a translation has to
    // be split the same way.
    const struct {
        const char* t;
        int n;
    } lines[3] = {{"Der Infrarot Lern-Assistent", 495}, {"hilft ihnen dabei einen neuen IR-Code", 496}, {"zu erfassen.", 497}};
    for (const auto& line : lines) {
        auto* l = new QLabel(QString::fromUtf8(line.t), w); // Label8(0), Label9, Label10
        texts_.remember(l, line.n);
        v->addWidget(l);
    }
    v->addStretch();
    return w;
}

QWidget* IRlern_Assistent::build_mode_page()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* title = title_label(QStringLiteral("Lern-Modus bestimmen"), w); // Label12
    texts_.remember(title, 488);
    v->addWidget(title);
    auto* group = new QButtonGroup(w);
    const struct {
        const char* t;
        int n;
    } modes[4] = {{"normales Lernen    (Standard)", 498},
                  {"schwierige IR-Codes lernen", 499},
                  {"Wiederhol-Codes lernen", 500},
                  {"schwierige Wiederhol-Codes lernen", 501}};
    for (int i = 0; i < 4; ++i) {
        modes_[i] = new QRadioButton(QString::fromUtf8(modes[i].t), w);
        texts_.remember(modes_[i], modes[i].n);
        // Ids run from 1 to 4 and are cast directly to IrLearnMode in the toggle handler; mode()
        // uses the same i + 1 offset, so both must change together.
        group->addButton(modes_[i], i + 1);
        v->addWidget(modes_[i]);
        enter_moves_focus(modes_[i], weiter_);
    }
    // A change of mode fires this twice, once for the button going off and once for the one going
    // on; only the second sets the text. mode_info_ is created just below, which works because no
    // button is toggled before build() has ended.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) mode_info_->setText(shown(ir_learn_mode_text(IrLearnMode(id))));
    });
    mode_info_ = new QLabel(w); // LernModus_Infolabel
    mode_info_->setWordWrap(true);
    mode_info_->setFrameShape(QFrame::Panel);
    mode_info_->setFrameShadow(QFrame::Sunken);
    mode_info_->setMinimumHeight(twips_to_pixels(900));
    mode_info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->addWidget(mode_info_);
    multi_ = new QCheckBox(QStringLiteral("Multi-IRC Funktion aktivieren (u.a.Toggle-Bit)"), w);
    texts_.remember(multi_, 502);
    v->addWidget(multi_);
    v->addStretch();
    return w;
}

QWidget* IRlern_Assistent::build_name_page()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* title = title_label(QStringLiteral("zu lernende Funktion"), w); // Label13
    texts_.remember(title, 511);
    v->addWidget(title);
    auto* l14 = new QLabel(QStringLiteral("Bezeichnung der Funktion eingeben"), w);
    texts_.remember(l14, 512);
    v->addWidget(l14);
    name_ = new QLineEdit(w);
    // Also cuts the name passed to the constructor, which is put in after this.
    name_->setMaxLength(kNameWidth);
    v->addWidget(name_);
    auto* examples = new QGridLayout;
    const struct {
        const char* t;
        int n;
    } ex[4] = {{"Eingabe-Beispiele =   Play", 513}, {"Stop", 514}, {"Pause", 515}, {"usw.", 516}};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(QString::fromUtf8(ex[i].t), w); // Label15(i)
        texts_.remember(l, ex[i].n);
        // The first label carries heading and first example together in column 0; the other three
        // go in column 1, one row lower each.
        examples->addWidget(l, i, i == 0 ? 0 : 1, Qt::AlignLeft);
    }
    examples->setColumnStretch(2, 1);
    v->addLayout(examples);
    v->addStretch();

    FieldRule rule;
    rule.caret_to_end = false;
    rule.caret_home_on_leave = true;
    install_filter(name_, rule);
    connect(name_, &QLineEdit::textChanged, this, &IRlern_Assistent::name_changed);
    // Enter on a blank name does nothing, matching "Weiter >", which is disabled in that case.
    on_enter(name_, [this] {
        if (name_given()) weiter_->setFocus();
    });
    return w;
}

QWidget* IRlern_Assistent::build_learn_page()
{
    auto* w = new QWidget(this);
    auto* g = new QGridLayout(w);
    auto* title = title_label(QStringLiteral("Lernvorgang"), w); // Label16
    texts_.remember(title, 490);
    g->addWidget(title, 0, 0, 1, 3);
    // Shows the name during the learn; its twin, index 1, sits on the finish page, and
    // start_learning fills both.
    learn_name_[0] = sunken_value_label(w, twips_to_pixels(2600));
    learn_name_[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    g->addWidget(learn_name_[0], 1, 0, 1, 2);
    auto* image = new QLabel(w); // Image4
    image->setPixmap(remote_picture());
    image->setAlignment(Qt::AlignCenter);
    g->addWidget(image, 1, 2, 3, 1, Qt::AlignTop | Qt::AlignHCenter);
    auto* l85 = new QLabel(QStringLiteral("folgende Anweisungen durchführen :"), w); // Label8(5)
    texts_.remember(l85, 518);
    g->addWidget(l85, 2, 0, 1, 2);
    info_ = new QLabel(w);
    info_->setWordWrap(true);
    info_->setFrameShape(QFrame::Panel);
    info_->setFrameShadow(QFrame::Sunken);
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info_->setMinimumHeight(twips_to_pixels(1100));
    QFont bold = info_->font();
    bold.setBold(true);
    info_->setFont(bold);
    g->addWidget(info_, 3, 0, 1, 2);
    auto* l17 = new QLabel(QStringLiteral("Countdown"), w);
    texts_.remember(l17, 517);
    countdown_ = sunken_value_label(w, twips_to_pixels(700));
    QSizePolicy sp = countdown_->sizePolicy();
    // show_state hides the field when no countdown runs; its space is kept so the row does not
    // shift.
    sp.setRetainSizeWhenHidden(true);
    countdown_->setSizePolicy(sp);
    auto* cd = new QHBoxLayout;
    cd->addWidget(l17);
    cd->addWidget(countdown_);
    cd->addStretch();
    g->addLayout(cd, 4, 0, 1, 2);
    nochmal_ = new QPushButton(QStringLiteral("-- Nochmal --"), w);
    nochmal_->setAutoDefault(false);
    // Text 519 comes without the dashes, so the callback puts them back: "Nochmal" becomes "--
    // Nochmal --".
    texts_.remember_custom(519, [this](const QString& t) { nochmal_->setText(QStringLiteral("-- ") + t + QStringLiteral(" --")); });
    g->addWidget(nochmal_, 4, 2);
    g->setRowStretch(5, 1);
    g->setColumnStretch(1, 1);
    // Connects directly to the sequencer, which is why the constructor creates seq_ before calling
    // build(); with a null seq_ the connect would fail and the button do nothing.
    connect(nochmal_, &QPushButton::clicked, seq_, &IrLearnSequencer::restart);
    return w;
}

QWidget* IRlern_Assistent::build_finish_page()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    auto* title = title_label(QStringLiteral("Fertigstellen"), w); // Label23
    texts_.remember(title, 491);
    v->addWidget(title);
    learn_name_[1] = sunken_value_label(w, twips_to_pixels(2600));
    learn_name_[1]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    v->addWidget(learn_name_[1], 0, Qt::AlignLeft);
    v->addSpacing(16);
    auto* l25 = new QLabel(QStringLiteral("<< Fertigstellen anklicken um Daten zu übergeben !! >>"), w);
    l25->setWordWrap(true);
    texts_.remember_custom(531, [l25](const QString& t) { l25->setText(QStringLiteral("<< ") + t + QStringLiteral(" !! >>")); });
    v->addWidget(l25);
    v->addStretch();
    return w;
}

bool IRlern_Assistent::name_given() const
{
    return !trim_blanks(name_->text()).isEmpty();
}

// "Weiter >" is shared by all pages, so a text change may switch it only while the name page is
// up. The constructor's preset of the name also comes through here.
void IRlern_Assistent::name_changed()
{
    if (page_ == 3) weiter_->setEnabled(name_given());
}

IrLearnMode IRlern_Assistent::mode() const
{
    for (int i = 0; i < 4; ++i)
        if (modes_[i]->isChecked()) return IrLearnMode(i + 1);
    return IrLearnMode::Normal;
}

// Clamps the page to 1 to kPages, so 0 gives 1 and 9 gives 5. The three navigation buttons are
// first switched off, then each case enables its own. Disabling a button that has the focus takes
// the focus away, hence the setFocus calls, made after the stack has switched.
void IRlern_Assistent::IRlern_Seite_anzeigen(int page)
{
    page = qBound(1, page, kPages);
    page_ = page;
    weiter_->setEnabled(false);
    zurueck_->setEnabled(false);
    fertig_->setEnabled(false);
    stack_->setCurrentIndex(page - 1);
    // The step being left may be in its hidden phase; this brings it back at once instead of at
    // the next tick.
    for (QLabel* s : steps_) s->setVisible(true);
    switch (page) {
    case 1: weiter_->setEnabled(true); break;
    case 2:
        zurueck_->setEnabled(true);
        weiter_->setEnabled(true);
        weiter_->setFocus();
        break;
    case 3:
        zurueck_->setEnabled(true);
        weiter_->setEnabled(name_given());
        name_->setFocus();
        break;
    // "Weiter >" stays disabled here: the way forward is the sequencer's "learned" signal, not a
    // click.
    case 4:
        zurueck_->setEnabled(true);
        start_learning();
        break;
    case 5:
        zurueck_->setEnabled(true);
        fertig_->setEnabled(true);
        fertig_->setFocus();
        break;
    default: break;
    }
}

void IRlern_Assistent::next()
{
    if (page_ < kPages) IRlern_Seite_anzeigen(page_ + 1);
}

void IRlern_Assistent::previous()
{
    if (page_ > 1) IRlern_Seite_anzeigen(page_ - 1);
}

// Runs at each entry to page 4, forwards from page 3 or back from page 5, so going back from the
// finish page starts a new learn. Name, mode and check box are read afresh each time.
void IRlern_Assistent::start_learning()
{
    const QString name = trim_blanks(name_->text());
    learn_name_[0]->setText(name);
    learn_name_[1]->setText(name);
    // The count list of a Multi-IRC set is never shown and keeps its first entry: two codes.
    seq_->start(ir_learn_command(st_, mode()), name, multi_->isChecked() ? 2 : 1);
}

void IRlern_Assistent::show_state()
{
    info_->setText(shown(seq_->info()));
    countdown_->setText(QString::number(seq_->countdown()));
    countdown_->setVisible(seq_->countdown_shown());
    const bool again = seq_->nochmal_shown();
    nochmal_->setVisible(again);
    // Takes the focus only when the button goes from hidden to shown. Without the remembered
    // state, each further "changed" signal would pull the focus back to it.
    if (again && !nochmal_was_shown_) nochmal_->setFocus();
    nochmal_was_shown_ = again;
}

// Forces the other steps visible and toggles the current one. isVisible() is also false while the
// dialog itself is not on screen, so ticks before it is shown leave the label on.
void IRlern_Assistent::blink_tick()
{
    QLabel* current = step_label(page_);
    for (QLabel* s : steps_)
        if (s != current) s->setVisible(true);
    if (current) current->setVisible(!current->isVisible());
}

void IRlern_Assistent::on_finish()
{
    // Set first so that a later reject() does not cancel a learn that was finished here. The
    // sequencer is finished before accept(), which ends the dialog for the caller.
    ended_ = true;
    blink_->stop();
    seq_->finish();
    accept();
}

// ended_ lets the sequencer be cancelled at most once, and not after on_finish; the base call that
// closes the dialog runs in either case.
void IRlern_Assistent::reject()
{
    // "Abbrechen", Escape and the close box all end the learn on the controller.
    if (!ended_) {
        ended_ = true;
        blink_->stop();
        seq_->cancel();
    }
    QDialog::reject();
}

void IRlern_Assistent::showEvent(QShowEvent* e)
{
    // The base class comes first because Qt positions a dialog in its own showEvent, which would
    // otherwise override the placement below.
    QDialog::showEvent(e);
    // The constructor shows page 1 without setting a focus, so that is done here.
    if (page_ == 1) weiter_->setFocus();
    // Places the dialog only on its first showing, so a position chosen by the user survives a
    // later one; without a parent window Qt's placement stands.
    if (placed_ || !over_) return;
    placed_ = true;
    place_below_ir_window(this, over_, kBelowTwips);
}

// Reaches registered captions only; the mode description, the learn instructions, the row number
// and the name are set elsewhere and keep their content.
void IRlern_Assistent::Sprachtexte_setzen()
{
    texts_.apply();
}

} // namespace kvl
