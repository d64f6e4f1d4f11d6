#include "studio/code_libraries/ui/library_window.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/text_registry.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/code_libraries/ui/library_host.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextCursor>
#include <QAbstractButton>
#include <QToolButton>

namespace kvl {

namespace {

constexpr int kInfoTextTyped = 512;
constexpr int kColumnShare[5] = {0, 3000, 1645, 1980, 2850};
constexpr int kColumnShareSum = 9475;
constexpr int kNumberColumnTwips = 460;

const QString kCrLf = QStringLiteral("\r\n");

QString file_word()
{
    return text(3, QStringLiteral("Datei"));
}

QMdiSubWindow* sub_window_of(QWidget* w)
{
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

} // namespace

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

// ---- pictures and buttons ----

QIcon library_glyph_icon(const QString& glyph)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(0, 0, 96));
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QIcon library_sheet_icon(bool clipboard)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 96), 1.4));
    if (clipboard) {
        p.setBrush(QColor(230, 210, 160));
        p.drawRoundedRect(QRectF(4.5, 3.5, 13, 16), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 7.5, 7, 9));
        p.setBrush(QColor(0, 0, 96));
        p.drawRect(QRectF(8.5, 2, 5, 3));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 10, 12));
        p.drawRect(QRectF(8.5, 7.5, 10, 12));
    }
    return QIcon(pm);
}

QToolButton* library_tool_button(QWidget* panel, const QIcon& icon, const QString& tip, int text_no, TextRegistry& texts)
{
    auto* b = new QToolButton(panel);
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    b->setAutoRaise(false);
    texts.remember_tooltip(b, text_no);
    return b;
}

// ---- header boxes ----

LibraryHeaderFrame::LibraryHeaderFrame(const Layout& layout, TextRegistry& texts, QWidget* parent)
    : QWidget(parent)
{
    auto* g = new QGridLayout(this);
    g->setContentsMargins(8, 6, 8, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    auto caption = [this, &texts](const QString& t, int n) {
        auto* l = new QLabel(t, this);
        texts.remember(l, n);
        return l;
    };
    auto star = [this] {
        auto* l = new QLabel(QStringLiteral("*"), this);
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        return l;
    };
    auto box = [this](int typed) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(typed);
        return e;
    };
    maker_ = box(30);
    third_ = box(30);
    model_ = box(30);
    category_ = box(20);
    info_ = new QPlainTextEdit(this);
    info_->setTabChangesFocus(true);
    info_->setMinimumHeight(twips_to_pixels(700));
    info_->setMaximumHeight(twips_to_pixels(1300));
    star_maker_ = star();
    star_model_ = star();
    star_save_ = star();
    legend_ = new QLabel(QStringLiteral("Pflichteintragungen"), this);
    texts.remember(legend_, 358);

    const int third_row = layout.third_after_model ? 2 : 1;
    const int model_row = layout.third_after_model ? 1 : 2;
    g->addWidget(caption(QStringLiteral("Hersteller :"), 352), 0, 0);
    g->addWidget(maker_, 0, 1);
    g->addWidget(star_maker_, 0, 2);
    g->addWidget(caption(layout.third_caption, layout.third_text_no), third_row, 0);
    g->addWidget(third_, third_row, 1);
    g->addWidget(caption(QStringLiteral("Geräte-Modell :"), 353), model_row, 0);
    g->addWidget(model_, model_row, 1);
    g->addWidget(star_model_, model_row, 2);
    g->addWidget(caption(QStringLiteral("Benutzer-Kategorie :"), 355), 0, 3);
    g->addWidget(category_, 0, 4, 1, 2);
    auto* info_row = new QHBoxLayout;
    info_row->addWidget(caption(QStringLiteral("Infotext"), 356));
    info_row->addSpacing(6);
    info_row->addWidget(caption(QStringLiteral("(max.80-Zeichen)"), 357));
    info_row->addStretch();
    g->addLayout(info_row, 1, 3, 1, 3);
    g->addWidget(info_, 2, 3, 2, 3);
    auto* legend_row = new QHBoxLayout;
    legend_row->addWidget(star_save_);
    legend_row->addWidget(legend_);
    legend_row->addStretch();
    g->addLayout(legend_row, 3, 1);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(4, 2);
    g->setColumnStretch(5, 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    FieldRule rule;
    rule.caret_to_end = false;
    rule.caret_home_on_leave = true;
    for (QLineEdit* e : {maker_, third_, model_, category_}) {
        install_filter(e, rule);
        connect(e, &QLineEdit::textChanged, this, [this] {
            update_stars();
            if (!filling_) Q_EMIT changed();
        });
    }
    QLineEdit* order[4] = {maker_, layout.third_after_model ? model_ : third_, layout.third_after_model ? third_ : model_,
                           category_};
    for (int i = 0; i < 3; ++i) enter_moves_focus(order[i], order[i + 1]);
    enter_moves_focus(category_, info_);
    info_->installEventFilter(this);
    connect(info_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = info_->toPlainText();
        if (t.size() > kInfoTextTyped) {
            QSignalBlocker block(info_);
            info_->setPlainText(t.left(kInfoTextTyped));
            info_->moveCursor(QTextCursor::End);
        }
        if (!filling_) Q_EMIT changed();
    });
    update_stars();
}

PortHeaderTexts LibraryHeaderFrame::texts() const
{
    QString info = info_->toPlainText();
    info.replace(QLatin1Char('\n'), kCrLf);
    return PortHeaderTexts{maker_->text(), third_->text(), model_->text(), info, category_->text()};
}

void LibraryHeaderFrame::show_texts(const PortHeaderTexts& t)
{
    filling_ = true;
    maker_->setText(t.Hersteller);
    third_->setText(t.Fernbedienung);
    model_->setText(t.Modell);
    category_->setText(t.Kategorie);
    QString info = t.Infotext;
    info.replace(kCrLf, QStringLiteral("\n"));
    info_->setPlainText(info);
    filling_ = false;
    update_stars();
}

void LibraryHeaderFrame::update_stars()
{
    star_maker_->setVisible(trim_blanks(maker_->text()).isEmpty());
    star_model_->setVisible(trim_blanks(model_->text()).isEmpty());
}

void LibraryHeaderFrame::show_save_state(bool can_save)
{
    star_save_->setVisible(!can_save);
    legend_->setVisible(!can_save);
}

bool LibraryHeaderFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == info_) {
        if (e->type() == QEvent::FocusIn) info_->moveCursor(QTextCursor::End);
        else if (e->type() == QEvent::FocusOut) info_->moveCursor(QTextCursor::Start);
    }
    return QWidget::eventFilter(watched, e);
}

// ---- status labels and grid ----

QHBoxLayout* library_status_row(QWidget* parent, LibraryStatusLabels& labels)
{
    auto* status = new QHBoxLayout;
    status->setContentsMargins(8, 0, 8, 0);
    const char* names[4] = {"Sel", "Max", "Act", "Limit"};
    QLabel** fields[4] = {&labels.sel, &labels.max, &labels.act, &labels.limit};
    for (int i = 0; i < 4; ++i) {
        status->addWidget(new QLabel(QString::fromLatin1(names[i]), parent));
        auto* l = new QLabel(parent);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(48);
        l->setAlignment(Qt::AlignCenter);
        *fields[i] = l;
        status->addWidget(l);
        status->addSpacing(10);
    }
    status->addStretch();
    return status;
}

void blink_limit_label(QLabel* label, bool& bold)
{
    bold = !bold;
    label->setStyleSheet(bold ? QStringLiteral("color: black; font-weight: bold;")
                              : QStringLiteral("color: rgb(128,128,128); font-weight: normal;"));
}

void configure_library_grid(QTableView* grid)
{
    QFont gf = grid->font();
    gf.setPointSizeF(9.75);
    gf.setBold(false);
    grid->setFont(gf);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(twips_to_pixels(270));
    grid->horizontalHeader()->setFixedHeight(qMax(twips_to_pixels(520), 2 * grid->fontMetrics().height() + 6));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setWordWrap(false);
    grid->setTabKeyNavigation(false);
}

void set_library_column_widths(QTableView* grid, double grid_twips)
{
    QHeaderView* h = grid->horizontalHeader();
    h->resizeSection(0, twips_to_pixels(kNumberColumnTwips));
    for (int k = 1; k <= 4; ++k)
        h->resizeSection(k, twips_to_pixels(round_half_even(grid_twips * kColumnShare[k] / kColumnShareSum - 210)));
}

bool library_grid_key(QKeyEvent* k, const LibraryGridKeys& keys)
{
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    auto run = [](const std::function<void()>& f) {
        if (f) f();
        return true;
    };
    switch (k->key()) {
    case Qt::Key_X: return ctrl && run(keys.cut);
    case Qt::Key_C: return ctrl && run(keys.copy);
    case Qt::Key_V: return ctrl && run(keys.paste);
    case Qt::Key_Delete: return run(keys.remove);
    case Qt::Key_Return:
    case Qt::Key_Enter: return run(keys.enter);
    default: break;
    }
    return false;
}

void focus_panel_button(QObject* watched, QEvent* e, const QWidget* panel)
{
    if (e->type() != QEvent::Enter) return;
    if (auto* w = qobject_cast<QAbstractButton*>(watched); w && w->parentWidget() == panel && w->isEnabled()) w->setFocus();
}

// ---- windows ----

void show_library_window(LibraryHost& host, QWidget* w, int k, int width_twips, int height_twips)
{
    const QPoint at(twips_to_pixels(100 + 200 * k), twips_to_pixels(100 + 350 * k));
    const QSize size(twips_to_pixels(width_twips), twips_to_pixels(height_twips));
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!host.mdi) {
        w->resize(size);
        w->show();
        return;
    }
    QMdiSubWindow* sub = host.mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // No narrower than the buttons of the lower panel.
    sub->setMinimumSize(sub->minimumSizeHint());
    sub->resize(size);
    sub->move(at);
    sub->showNormal();
    host.mdi->setActiveSubWindow(sub);
}

QString library_window_limit_text(int limit, const QString& tail)
{
    return text(386, QStringLiteral("Es können max.")) + number_format(limit) + QLatin1Char(' ') + tail;
}

void show_rows_not_loaded(QWidget* parent, const QString& path, int dropped, int last_row)
{
    if (dropped <= 0) return;
    PromptService::message(parent,
                           file_word() + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"") + kCrLf + kCrLf +
                               QStringLiteral("%1 Tabellenzeile(n) nach Zeile %2 wurden nicht geladen (Zeilen-Limit). "
                                              "Beim Speichern fehlen sie in der Datei.")
                                   .arg(dropped)
                                   .arg(last_row),
                           QString(), QMessageBox::Warning);
}

void show_write_failure(QWidget* parent, const QString& path, const QString& reason)
{
    PromptService::message(parent,
                           file_word() + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"") + kCrLf +
                               QStringLiteral("wurde nicht gespeichert: ") + reason,
                           QString(), QMessageBox::Critical);
}

// ---- file commands ----

LibraryFileCommands::LibraryFileCommands(QWidget* window, const LibraryTable& table, const LibraryFileTexts& texts,
                                         Writer write)
    : window_(window), table_(table), texts_(texts), write_(std::move(write))
{
}

bool LibraryFileCommands::save_auto_name(const QString& folder)
{
    const auto path =
        Bibliotheksname_bilden(folder, table_.header.Hersteller, table_.header.Modell, texts_.extension, texts_.name_limit);
    if (!path) {
        const QString base = library_base_name(table_.header.Hersteller, table_.header.Modell);
        PromptService::message(window_,
                               file_word() + QStringLiteral(":  \"") + base + QStringLiteral(" Ver_0") + texts_.extension +
                                   QStringLiteral("\" ... \"") + base + QStringLiteral(" Ver_") +
                                   QString::number(texts_.name_limit) + texts_.extension +
                                   QStringLiteral("\": alle Nummern sind vergeben.") + kCrLf +
                                   text(389, QStringLiteral("Keine Speicherung möglich!")),
                               texts_.auto_title, QMessageBox::Critical);
        return false;
    }
    if (!write_(*path)) return false;
    PromptService::message(window_,
                           file_word() + QStringLiteral(":  \"") + *path + QStringLiteral("\"  ") +
                               text(392, QStringLiteral("automatisch generiert und gespeichert !!")),
                           texts_.auto_title, QMessageBox::Critical);
    return true;
}

bool LibraryFileCommands::save_in_file(QString folder)
{
    if (!Verzeichnis_existiert(folder)) {
        PromptService::message(window_,
                               text(388, QStringLiteral("Programm-Pfad zur Speicherung existiert nicht.")) + kCrLf +
                                   text(389, QStringLiteral("Keine Speicherung möglich!")) + kCrLf + kCrLf +
                                   text(390, QStringLiteral("Siehe Menue= Optionen/Programm Optionen/Programm-Pfade")),
                               text(391, QStringLiteral("Programm-Options Fehler")), QMessageBox::Critical);
        return save_as(folder);
    }
    if (table_.file_save_route() == LibraryFileSave::AutoName) return save_auto_name(folder);
    beep();
    const auto answer = PromptService::ask(window_,
                                           file_word() + QStringLiteral(" = ") + table_.caption + kCrLf + kCrLf + QLatin1Char(' ') +
                                               text(429, QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?")),
                                           texts_.overwrite_title);
    if (answer != QMessageBox::Yes) return false;
    // The caption's own spelling: names differ by case here.
    return write_(trim_blanks(table_.caption));
}

bool LibraryFileCommands::save_as(const QString& folder)
{
    const QString path = PromptService::save_file(window_, texts_.save_as_title, folder, texts_.save_as_filter,
                                                  texts_.save_as_suffix, table_.save_as_proposal());
    if (trim_blanks(path).isEmpty()) return false;
    return write_(trim_blanks(path));
}

bool LibraryFileCommands::close_questions(int port, const QString& folder)
{
    const LibraryCloseQuestion q = table_.close_question();
    if (q == LibraryCloseQuestion::None) return true;
    if (QMdiSubWindow* s = sub_window_of(window_); s && s->mdiArea()) s->mdiArea()->setActiveSubWindow(s);
    window_->setFocus();
    beep();
    switch (q) {
    case LibraryCloseQuestion::SaveAsLibrary: {
        const auto a = PromptService::ask(window_,
                                          file_word() + QStringLiteral(" = ") + table_.caption + kCrLf + kCrLf + QLatin1Char(' ') +
                                              texts_.save_format_question,
                                          texts_.changed_title);
        // Closes only once the data are saved.
        return a == QMessageBox::Yes ? save_as(folder) : true;
    }
    case LibraryCloseQuestion::SaveProject: {
        const auto a = PromptService::ask(window_,
                                          text(383, QStringLiteral("System-Ausgang =")) + QLatin1Char(' ') + QString::number(port) +
                                              kCrLf + kCrLf + QLatin1Char(' ') +
                                              text(384, QStringLiteral("Sollen diese Daten im Projekt gespeichert werden ?")),
                                          texts_.changed_title);
        return a == QMessageBox::Yes ? write_(trim_blanks(table_.caption)) : true;
    }
    case LibraryCloseQuestion::Mandatory: {
        const auto a = PromptService::ask(window_,
                                          text(381, QStringLiteral("Es fehlen noch Pflichteintragungen im oberen Fensterbereich !")) +
                                              kCrLf + kCrLf + text(382, QStringLiteral("Trotzdem ohne Speicherung schließen ?")),
                                          table_.caption);
        return a == QMessageBox::Yes;
    }
    case LibraryCloseQuestion::None: break;
    }
    return true;
}

} // namespace kvl
