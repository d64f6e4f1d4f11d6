#include "studio/events/ui/event_editor.h"

#include "common/language.h"
#include "platform/sound.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "studio/core/korvex_state.h"
#include "studio/events/event_files.h"
#include "studio/events/event_rules.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace kvl {

EventsContext events_context(KorvexState& st, StudioDesigner* designer, const QString& project_name,
                             DeviceLink* link)
{
    return EventsContext{st.events, st.Prog_Pfad, st.Druck_Einst, st.INI_Datei, project_name, designer, link};
}

namespace {

QImage symbol(const std::function<void(QPainter&)>& draw)
{
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

} // namespace

QImage macro_symbol()
{
    return symbol([](QPainter& p) {
        p.setBrush(QColor(0x20, 0x50, 0xa0));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 8, 8);
        p.setPen(QPen(Qt::white, 4));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(14, 16 + i * 11), QPointF(i % 2 ? 40 : 50, 16 + i * 11));
    });
}

QImage email_symbol()
{
    return symbol([](QPainter& p) {
        p.setBrush(QColor(0xf0, 0xe8, 0xc0));
        p.setPen(QPen(QColor(0x60, 0x50, 0x20), 3));
        p.drawRect(QRectF(6, 14, 52, 36));
        QPainterPath flap;
        flap.moveTo(6, 14);
        flap.lineTo(32, 36);
        flap.lineTo(58, 14);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
    });
}

// ---------------------------------------------------------------------------------------------

EventEditor::EventEditor(EventsContext& ctx, Setup setup, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      ctx_(ctx), setup_(std::move(setup))
{
    setWindowTitle(kNoFileCaption);
}

void EventEditor::build_file_menu(QBoxLayout* outer, const QString& close_caption)
{
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    QMenu* datei = bar->addMenu(QStringLiteral("Datei"));
    texts_.remember(datei, 3);
    act_new_ = datei->addAction(QStringLiteral("Neu"));
    texts_.remember(act_new_, 11);
    act_open_ = datei->addAction(QStringLiteral("Öffnen"));
    texts_.remember(act_open_, 12);
    QMenu* speichern = datei->addMenu(QStringLiteral("Speichern"));
    texts_.remember(speichern, 13);
    act_project_ = speichern->addAction(QStringLiteral("in Projekt"));
    act_library_ = speichern->addAction(QStringLiteral("in Datei"));
    act_save_as_ = datei->addAction(QStringLiteral("Speichern unter ..."));
    datei->addSeparator();
    act_print_ = datei->addAction(QStringLiteral("Drucken"));
    texts_.remember(act_print_, 889);
    datei->addSeparator();
    act_close_ = datei->addAction(close_caption);
    texts_.remember(act_close_, 14);

    popup_ = new QMenu(this);
    QAction* p_project = popup_->addAction(act_project_->text());
    QAction* p_library = popup_->addAction(act_library_->text());
    QAction* p_save_as = popup_->addAction(act_save_as_->text());
    for (QAction* a : {act_project_, p_project}) {
        texts_.remember(a, 363);
        connect(a, &QAction::triggered, this, [this] { save_in_project(); });
    }
    for (QAction* a : {act_library_, p_library}) {
        texts_.remember(a, 362);
        connect(a, &QAction::triggered, this, [this] { save_in_library(); });
    }
    for (QAction* a : {act_save_as_, p_save_as}) {
        texts_.remember(a, 364);
        connect(a, &QAction::triggered, this, [this] { save_as(); });
    }
    connect(act_new_, &QAction::triggered, this, [this] { mnu_Datei_Neu(); });
    connect(act_open_, &QAction::triggered, this, [this] { mnu_Datei_Oeffnen(); });
    connect(act_print_, &QAction::triggered, this, [this] { mnu_Drucken(); });
    connect(act_close_, &QAction::triggered, this, [this] { close(); });
}

QPushButton* EventEditor::build_save_button(const QString& caption)
{
    btn_save_ = new QPushButton(caption, this);
    btn_save_->setAutoDefault(false);
    texts_.remember(btn_save_, 13);
    // The pop-up opens centred under the mouse.
    connect(btn_save_, &QPushButton::clicked, this,
            [this] { popup_->popup(QCursor::pos() - QPoint(popup_->sizeHint().width() / 2, 0)); });
    return btn_save_;
}

bool EventEditor::write_to(const QString& path)
{
    const QString target = trim_blanks(path);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const WriteResult written = write_file(target);
    QApplication::restoreOverrideCursor();
    if (!written) {
        report_write_failure(this, target, written);
        return false;
    }
    setWindowTitle(target);
    changed_ = false;
    return true;
}

QString EventEditor::ask_open_path()
{
    return PromptService::open_file(this, setup_.open_title, library_folder(), setup_.open_filter);
}

void EventEditor::save_in_project()
{
    if (!check_input())
        return;
    const QString path = project_file();
    if (path.isEmpty()) {
        PromptService::message(this, setup_.no_number_text, kStudioTitle, QMessageBox::Critical);
        return;
    }
    write_to(path);
}

void EventEditor::save_in_library()
{
    if (!check_input())
        return;
    QString folder = library_folder();
    if (!Verzeichnis_existiert(folder)) {
        PromptService::message(
            this,
            text(388, QStringLiteral("Programm-Pfad zur Speicherung existiert nicht.")) + QLatin1Char('\n') +
                text(389, QStringLiteral("Keine Speicherung möglich!")) + QStringLiteral("\n\n") +
                text(390, QStringLiteral("Siehe Menue= Optionen/Programm Optionen/Programm-Pfade")),
            text(391, QStringLiteral("Programm-Options Fehler")), QMessageBox::Critical);
        save_as();
        return;
    }
    const QString title = text(setup_.library_title_no, setup_.library_title);
    switch (library_save_route(caption(), ctx_.project_folder(), setup_.extension)) {
    case LibrarySave::NewVersion: {
        const std::optional<QString> path = library_file(folder);
        if (!path) {
            PromptService::message(this,
                                   QStringLiteral("Keine freie Versionsnummer (0 bis %1) für \"%2\" in \"%3\" !")
                                       .arg(kLastLibraryVersion)
                                       .arg(trim_blanks(item_name()), folder),
                                   title, QMessageBox::Critical);
            return;
        }
        if (write_to(*path))
            PromptService::message(this,
                                   text(3, QStringLiteral("Datei")) + QStringLiteral(":  \"") + *path +
                                       QStringLiteral("\"  ") +
                                       text(392, QStringLiteral("automatisch generiert und gespeichert !!")),
                                   title, QMessageBox::Critical);
        break;
    }
    case LibrarySave::AskOverwrite: {
        beep();
        const QString question = text(3, QStringLiteral("Datei")) + QStringLiteral(" = ") + caption() +
                                 QStringLiteral("\n\n ") +
                                 text(429, QStringLiteral("Datei bereits vorhanden; trotzdem speichern ?"));
        if (PromptService::ask(this, question, title) == QMessageBox::Yes)
            write_to(caption());
        break;
    }
    case LibrarySave::Nothing: break;
    }
}

void EventEditor::save_as()
{
    if (!check_input())
        return;
    const QString preset = save_as_preset(caption(), item_name(), setup_.extension);
    const QString path = PromptService::save_file(this, setup_.save_as_title, library_folder(), setup_.filter,
                                                  setup_.extension.toLower(), preset);
    if (!path.isEmpty())
        write_to(path);
}

void EventEditor::take_handover()
{
    if (!handover_)
        return;
    const QString file = trim_blanks(*handover_);
    if (file.isEmpty())
        return;
    handover_->clear();
    read_file(file);
}

void EventEditor::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    take_handover();
}

void EventEditor::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        take_handover();
}

void EventEditor::reject()
{
    close();
}

void EventEditor::closeEvent(QCloseEvent* e)
{
    closing();
    if (changed_) {
        raise();
        activateWindow();
        beep();
        if (PromptService::ask(this, text(setup_.close_text_no, setup_.close_text),
                               text(setup_.close_title_no, setup_.close_title)) == QMessageBox::Yes) {
            save_as();
            e->ignore();
            return;
        }
    }
    e->accept();
    QDialog::done(QDialog::Rejected);
}

} // namespace kvl
