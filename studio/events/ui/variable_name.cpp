/*
 * Builds the variable name dialog on the shared name list form and adds jump buttons, a display of
 * the current number and an import. Names come from the system's file when the list is filled, or
 * from a chosen file on import; both only replace the list in memory, and OK alone writes to the
 * system's file. The caption of the count label sets how many entries there are and how many
 * records an import must have, so it must be set before the window is shown.
 */
#include "studio/events/ui/variable_name.h"

#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "studio/events/event_files.h"
#include "studio/events/variable_file.h"
#include "studio/events/ui/event_editor.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kDesignWidth = 4020; // twips
constexpr int kDesignHeight = 7260;

} // namespace

KVL_Studio_VariableName::KVL_Studio_VariableName(EventsContext& ctx, QWidget* parent)
    : NameListForm(ctx, kNameChars, parent)
{
    setObjectName(QStringLiteral("KVL_Studio_VariableName"));
    setWindowTitle(QStringLiteral("System-Variablen"));
    texts_.remember_title(this, 166);

    auto* max_label = new QLabel(QStringLiteral("max."), this);
    count_ = new QLabel(this);
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    count_->setStyleSheet(QStringLiteral("color: #ff0000;"));
    list_no_ = new QLabel(QStringLiteral("1"), this);
    list_no_->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    list_no_->setMinimumWidth(40);

    auto* jumps_label = new QLabel(QStringLiteral("Listensprünge"), this);
    texts_.remember(jumps_label, 167);
    auto* jump_grid = new QGridLayout;
    jump_grid->setSpacing(2);
    for (size_t i = 0; i < kJumps.size(); ++i) {
        auto* b = new QPushButton(QString::number(kJumps[i]), this);
        // Buttons in a QDialog are auto-default, so Enter could press one of them; here Enter
        // belongs to the edit field.
        b->setAutoDefault(false);
        b->setFixedWidth(40);
        // A click on a jump button leaves the keyboard focus where it was, so typing can go on
        // after the jump.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { jump(int(i)); });
        jumps_[i] = b;
    }
    // 1 and the hundreds on the left, the fifties on the right.
    for (int i = 0; i < 6; ++i)
        jump_grid->addWidget(jumps_[size_t(i)], i, 0);
    // Row i - 5 puts 50 (index 6) in row 1 beside 100, and 450 (index 10) in row 5 beside 500.
    for (int i = 6; i < 11; ++i)
        jump_grid->addWidget(jumps_[size_t(i)], i - 5, 1);

    import_ = new QPushButton(this);
    import_->setAutoDefault(false);
    import_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    import_->setIconSize(QSize(28, 28));
    import_->setToolTip(QStringLiteral("Variablen-Datei aus Projekten laden"));
    texts_.remember_tooltip(import_, 168);
    connect(import_, &QPushButton::clicked, this, [this] { import_file(); });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);
    outer->setMenuBar(menu_bar_);
    outer->addWidget(label1_);
    outer->addWidget(label2_);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(list_no_);
    numbers->addStretch();
    numbers->addWidget(max_label);
    numbers->addWidget(count_);
    outer->addLayout(numbers);
    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(edit_);
    left->addWidget(list_, 1);
    body->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(jumps_label);
    right->addLayout(jump_grid);
    right->addStretch();
    right->addWidget(import_, 0, Qt::AlignHCenter);
    body->addLayout(right);
    outer->addLayout(body, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addStretch();
    outer->addLayout(bottom);

    Sprachtexte_setzen();
    fix_size(kDesignWidth, kDesignHeight);
}

void KVL_Studio_VariableName::set_VariableCount(const QString& count)
{
    count_->setText(count);
}

QString KVL_Studio_VariableName::VariableCount() const
{
    return count_->text();
}

int KVL_Studio_VariableName::variable_count() const
{
    // Bounded to 0..32767, so a negative caption gives an empty list.
    return qBound(0, int(Val(count_->text())), 32767);
}

QString KVL_Studio_VariableName::names_file() const
{
    // Worked out from the context at each call, for filling and again for OK. Project folder and
    // system number must therefore stay the same while the dialog is open, or OK would write to
    // another file than the one shown.
    return variable_name_file(ctx_.project_folder(), ctx_.events.Makro_System_Nr);
}

void KVL_Studio_VariableName::fill()
{
    const QString path = names_file();
    QString why;
    // The list is filled before any message, with defaults where the file gives no names, so the
    // editor is usable even after a warning. At most one message appears, and the note about a
    // link goes before the read error.
    set_names(variable_names_for_editor(path, variable_count(), &why));
    // The names are not read through a link; OK writes the project's own file in its place.
    if (const QString link = symlink_note(path); !link.isEmpty())
        PromptService::message(this, QDir::toNativeSeparators(path) + QStringLiteral(": ") + link, kStudioTitle,
                               QMessageBox::Warning);
    else if (!why.isEmpty())
        PromptService::message(this, with_reason(QStringLiteral(" Variablen-Datei fehlerhaft !!"), why), kStudioTitle,
                               QMessageBox::Warning);
}

QString KVL_Studio_VariableName::accepted_text(const QString& typed) const
{
    // The round trip through CP1252 shows at once what the file can hold: a character outside that
    // code page is replaced while typing, not first at saving.
    return from_cp1252(to_cp1252(typed));
}

void KVL_Studio_VariableName::entry_selected(int index)
{
    // List indexes start at 0, variable numbers at 1.
    list_no_->setText(QString::number(index + 1));
}

void KVL_Studio_VariableName::jump(int i)
{
    if (i < 0 || size_t(i) >= kJumps.size())
        return;
    // Button 6 stands for variable 50, which is index 49. In a list of 40 entries it does nothing,
    // and the selection stays.
    const int index = kJumps[size_t(i)] - 1;
    if (index < list_->count())
        select_entry(index);
}

void KVL_Studio_VariableName::import_file()
{
    const QString path = PromptService::open_file(this, QStringLiteral(" Kavelo Projekt-Variablen Datei laden "),
                                                  ctx_.folders.Projects,
                                                  QStringLiteral("Kavelo Variablen-Datei      *VARI.DAT|*vari.dat"));
    // A cancelled file dialog gives an empty path and changes nothing.
    if (!path.isEmpty())
        VARI_Datei_laden(path);
}

bool KVL_Studio_VariableName::VARI_Datei_laden(const QString& path)
{
    // The kvl:: is needed: inside the class the plain name finds this method, which hides the free
    // function with the two parameters.
    const Result<QStringList> names = kvl::VARI_Datei_laden(path, variable_count());
    if (!names) {
        PromptService::message(this, with_reason(QStringLiteral(" Variablen-Datei fehlerhaft !!"), names), kStudioTitle,
                               QMessageBox::Critical);
        return false;
    }
    // Reached only with exactly variable_count() names, so the list keeps its length.
    set_names(*names);
    return true;
}

void KVL_Studio_VariableName::ok_clicked()
{
    const QString path = names_file();
    close_after(path, VARI_Datei_speichern(path, names()));
}

void KVL_Studio_VariableName::VARIABLEN_Daten_drucken()
{
    print_list(QStringLiteral("Kavelo System-Variable"), ctx_.events.Makro_System_Nr);
}

} // namespace kvl
