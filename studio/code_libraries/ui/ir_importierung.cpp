/*
 * A modal browser for two folders of import files: the combo picks folder and file pattern, the
 * list shows the matching files, and selecting one previews its header. The labels carry the
 * state: folder_label_ and file_label_ hold the current folder and file, and on_ok() joins them
 * into the result path. Leaving the dialog any other way keeps that path empty. The constructor
 * fills the list for AMX; the kind asked for in the options is applied at the first show.
 */
#include "studio/code_libraries/ui/ir_importierung.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/ui/ir_dialog_layout.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kBelowTwips = 1100;

struct Kind {
    const char* entry;
    const char* pattern;
    IrImportKind kind;
};
// The position is also the combo's index: build() adds the entries in this order and choose_kind()
// picks the folder by the same number, so the order of the two must stay.
constexpr Kind kKinds[2] = {{"IRL     *.IRL", "*.irl", IrImportKind::Amx}, {"IR      *.IR ", "*.ir", IrImportKind::Crestron}};

} // namespace

IR_Importierung::IR_Importierung(const QString& amx_folder, const QString& crestron_folder, const QString& options,
                                 QWidget* over)
    : QDialog(over), amx_folder_(amx_folder), crestron_folder_(crestron_folder), over_(over)
{
    setModal(true);
    // Only "1" names the second kind; every other character keeps AMX.
    preselect_ = options.size() >= 2 && options[1] == QLatin1Char('1') ? 1 : 0;
    build();
    Sprachtexte_setzen();
    Rahmen3D_Form(this);
    // The combo already stands at 0, so this fills the list directly and not through the signal.
    choose_kind(0);
}

void IR_Importierung::build()
{
    setWindowTitle(QStringLiteral("Externe IRC-Bibliotheken importieren"));
    texts_.remember_title(this, 470);
    auto* g = new QGridLayout(this);
    g->setHorizontalSpacing(12);

    auto* l1 = new QLabel(QStringLiteral("Import-Dateien"), this);
    texts_.remember(l1, 471);
    files_ = new QListWidget(this);
    files_->setMinimumWidth(twips_to_pixels(2600));
    files_->installEventFilter(this);
    auto* l2 = new QLabel(QStringLiteral("Import-Selektion"), this);
    texts_.remember(l2, 472);
    kinds_ = new QComboBox(this);
    // Filled before currentIndexChanged is connected below: adding the first item selects it, and
    // choose_kind() would run before the labels exist.
    for (const Kind& k : kKinds) kinds_->addItem(QString::fromLatin1(k.entry));
    g->addWidget(l1, 0, 0);
    g->addWidget(files_, 1, 0, 6, 1);
    g->addWidget(l2, 7, 0);
    g->addWidget(kinds_, 8, 0);

    auto* l3 = new QLabel(QStringLiteral("Inhalt von :"), this);
    texts_.remember_custom(473, [l3](const QString& t) { l3->setText(t + QStringLiteral(" :")); });
    folder_label_ = new QLabel(this);
    folder_label_->setWordWrap(true);
    file_label_ = new QLabel(this);
    QFont bold = file_label_->font();
    bold.setBold(true);
    file_label_->setFont(bold);
    g->addWidget(l3, 0, 1, 1, 2);
    g->addWidget(folder_label_, 1, 1, 1, 2);
    g->addWidget(file_label_, 2, 1, 1, 2);

    const struct {
        const char* caption;
        int text_no;
    } captions[3] = {{"Hersteller :", 352}, {"Fernbedienung :", 474}, {"Geräte-Modell :", 353}};
    // preview_ follows this order (maker, remote control, model); file_clicked() and the accessors
    // rely on it.
    for (int i = 0; i < 3; ++i) {
        auto* c = new QLabel(QString::fromUtf8(captions[i].caption), this); // Beschriftung(i)
        texts_.remember(c, captions[i].text_no);
        preview_[i] = sunken_value_label(this, twips_to_pixels(2800));
        preview_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        g->addWidget(c, 3 + i, 1);
        g->addWidget(preview_[i], 3 + i, 2);
    }
    g->setRowStretch(6, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    ok_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    texts_.remember(ok_, 60);
    texts_.remember(cancel_, 61);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    g->addLayout(buttons, 8, 1, 1, 2);

    connect(kinds_, &QComboBox::currentIndexChanged, this, &IR_Importierung::choose_kind);
    // Reacts to the current row and not to a click, so moving through the list with the arrow keys
    // previews the files too.
    connect(files_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) file_clicked(row);
    });
    // The press has already made the row current, so file_label_ names the file by now.
    connect(files_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { on_ok(); });
    connect(ok_, &QPushButton::clicked, this, &IR_Importierung::on_ok);
    connect(cancel_, &QPushButton::clicked, this, &IR_Importierung::reject);
    resize(twips_to_pixels(8400), twips_to_pixels(4600));
}

void IR_Importierung::clear_preview()
{
    file_label_->clear();
    for (QLabel* l : preview_) l->clear();
}

// Brings combo and list to one kind. If the combo stands elsewhere, only the combo is moved here;
// the signal then calls this method again with equal indices, and that second pass fills the list,
// so the folder is read once.
void IR_Importierung::choose_kind(int index)
{
    if (index < 0 || index > 1) return;
    if (kinds_->currentIndex() != index) {
        kinds_->setCurrentIndex(index); // comes back through the signal
        return;
    }
    const QString folder = index == 0 ? amx_folder_ : crestron_folder_;
    folder_label_->setText(folder);
    {
        // Holds back currentRowChanged while the list is rebuilt, so no file is read and previewed
        // before one is picked.
        const QSignalBlocker block(files_);
        files_->clear();
        files_->addItems(list_files_nocase(folder, QString::fromLatin1(kKinds[index].pattern)));
        files_->setCurrentRow(-1);
    }
    clear_preview();
}

void IR_Importierung::file_clicked(int row)
{
    if (row < 0 || row >= files_->count()) return;
    clear_preview();
    file_label_->setText(trim_blanks(files_->item(row)->text()));
    // The combo reports -1 when nothing is selected; the bound keeps the table index at 0 or 1.
    const IrImportPreview p = ir_import_preview_file(kKinds[qBound(0, kinds_->currentIndex(), 1)].kind,
                                                     path_join(trim_blanks(folder_label_->text()), file_label_->text()));
    preview_[0]->setText(p.Hersteller);
    preview_[1]->setText(p.Fernbedienung);
    preview_[2]->setText(p.Modell);
    // The message does not undo the selection: file_label_ keeps the name, and OK still hands the
    // path over.
    if (p.not_crestron)
        PromptService::message(this, text(475, QStringLiteral("Import ist keine Crestron IR-Datei !")),
                               text(476, QStringLiteral("Datei-Kennung")), QMessageBox::Critical);
}

// Accepts even when no file is selected and then leaves the path empty, so a caller has to test
// the path and not the dialog's result code.
void IR_Importierung::on_ok()
{
    const QString file = trim_blanks(file_label_->text());
    importdatei_ = file.isEmpty() ? QString() : path_join(trim_blanks(folder_label_->text()), file);
    accept();
}

void IR_Importierung::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (placed_) return;
    placed_ = true;
    // For kind 1 this moves the combo and the signal fills the list; for kind 0 the list is simply
    // read again.
    choose_kind(preselect_);
    if (over_) place_below_ir_window(this, over_, kBelowTwips);
}

bool IR_Importierung::eventFilter(QObject* watched, QEvent* e)
{
    // Enter in the file list moves on to OK.
    if (watched == files_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ok_->setFocus();
            // Consumes the key, so the list does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void IR_Importierung::Sprachtexte_setzen()
{
    texts_.apply();
}

} // namespace kvl
