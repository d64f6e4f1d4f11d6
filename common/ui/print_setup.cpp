/*
 * Lets the user choose printer, orientation and margins, and writes the choice straight into the
 * caller's Druck_Einstellungen, which the dialog holds by reference. The constructor marks the
 * record as "nothing chosen", builds the controls and then preselects an entry, which sets off the
 * same path as a user's choice: list_selected measures the entry on a temporary QPrinter and
 * stores index, name and printable size only when that works. Start adds the margins and, for the
 * PDF entry, a file path. Cancelling puts the index back to -1, and run_print_setup judges the
 * outcome by that index alone.
 */
#include "common/ui/print_setup.h"

#include "common/language.h"
#include "common/ui/input_filters.h"
#include "common/ui/print_canvas.h"
#include "common/ui/prompt.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kvl {

namespace {

// A small sheet of paper in the orientation of the option.
QIcon page_icon(bool landscape)
{
    // A new pixmap has undefined content, hence the transparent fill before drawing. The three
    // text lines start 4 pixels below the sheet's top edge and lie 3 apart: y = 6, 9, 12 in
    // portrait and 10, 13, 16 in landscape.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect r = landscape ? QRect(2, 6, 20, 13) : QRect(6, 2, 13, 20);
    p.fillRect(r, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(r);
    for (int i = 0; i < 3; ++i)
        p.drawLine(r.left() + 3, r.top() + 4 + 3 * i, r.right() - 3, r.top() + 4 + 3 * i);
    return QIcon(pm);
}

} // namespace

// Used for the last list entry and as the title of the save dialog, so both read the same.
QString KVL_Studio_Drucken::pdf_entry_text()
{
    return QStringLiteral("PDF-Datei");
}

// The system's printers are read once, here; a printer installed while the dialog is open does not
// show up in the list.
KVL_Studio_Drucken::KVL_Studio_Drucken(Druck_Einstellungen& einst, QWidget* parent)
    : KVL_Studio_Drucken(einst, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName(), parent)
{
}

// The record must outlive the dialog. printers_ keeps the names in the order of the combo box,
// which is what lets name_at turn a list index into a name.
KVL_Studio_Drucken::KVL_Studio_Drucken(Druck_Einstellungen& einst, const QStringList& printers,
                                       const QString& default_printer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      einst_(einst), printers_(printers)
{
    setObjectName(QStringLiteral("KVL_Studio_Drucken"));
    // Only the index is reset: fill_list still needs the name, PDF path and orientation of the
    // last choice. The -1 also tells list_selected that there is no earlier entry to go back to.
    einst_.Drucker = -1;
    // The order matters: the texts can only be applied to controls that exist, and fill_list runs
    // list_selected, which writes to the labels and buttons.
    build();
    Sprachtexte_setzen();
    fill_list(printers, default_printer);
}

void KVL_Studio_Drucken::build()
{
    setWindowTitle(QStringLiteral("Drucken"));
    texts_.remember_title(this, 889);
    auto* outer = new QVBoxLayout(this);
    // The dialog always takes the size its layout asks for, so it follows the length of the texts
    // and cannot be resized by hand.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QGridLayout;
    build_printer_choice(top);
    build_print_area(top);
    build_margins(top);
    outer->addLayout(top);
    build_buttons(outer);

    // The boxes start at 10 whatever margins the record holds; the record's own values are
    // replaced only in start_clicked.
    rand_oben_->setText(QStringLiteral("10"));
    rand_links_->setText(QStringLiteral("10"));
    enter_moves_focus(rand_oben_, rand_links_);
    enter_moves_focus(rand_links_, druck_starten_);

    // Stays locked until list_selected accepts an entry, which matters when fill_list finds
    // nothing to preselect.
    set_options_enabled(false);
    druck_starten_->setEnabled(false);

    // This signal also fires when code changes the index. fill_list relies on that for its
    // preselection and sets filling_ to keep the earlier changes quiet.
    connect(drucker_liste_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            list_selected(i);
    });
    // clicked, unlike toggled, is not emitted by setChecked(), so fill_list and list_selected can
    // set the buttons without starting another measurement.
    connect(hochformat_, &QRadioButton::clicked, this, [this] { orientation_clicked(1); });
    connect(querformat_, &QRadioButton::clicked, this, [this] { orientation_clicked(2); });
    connect(druck_starten_, &QPushButton::clicked, this, [this] { start_clicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

    // Centring uses half of the dialog's size, so the layout has to be applied first.
    adjustSize();
    if (QScreen* s = screen()) {
        const QRect g = s->availableGeometry();
        move(g.center() - rect().center());
    }
}

// Takes rows 0 to 2 of columns 0 and 1. build_print_area follows in row 3 and build_margins spans
// all four rows in column 2, so an extra row here means changing both.
void KVL_Studio_Drucken::build_printer_choice(QGridLayout* top)
{
    auto* list_label = texts_.label(QStringLiteral("Drucker auswählen"), 920, this);
    list_label->setObjectName(QStringLiteral("Label_Drucker"));
    drucker_liste_ = new QComboBox(this);
    drucker_liste_->setObjectName(QStringLiteral("DruckerListe"));
    drucker_liste_->setEditable(false);
    drucker_liste_->setMinimumWidth(260);
    top->addWidget(list_label, 0, 0, 1, 2);
    top->addWidget(drucker_liste_, 1, 0, 1, 2);

    hochformat_ = new QRadioButton(QStringLiteral("Hochformat"), this);
    hochformat_->setObjectName(QStringLiteral("DruckseitenFormat_0"));
    hochformat_->setIcon(page_icon(false));
    texts_.remember(hochformat_, 921);
    querformat_ = new QRadioButton(QStringLiteral("Querformat"), this);
    querformat_->setObjectName(QStringLiteral("DruckseitenFormat_1"));
    querformat_->setIcon(page_icon(true));
    texts_.remember(querformat_, 922);
    // Both buttons have the same parent, so Qt makes them exclusive: checking one unchecks the
    // other.
    hochformat_->setChecked(true);
    top->addWidget(hochformat_, 2, 0);
    top->addWidget(querformat_, 2, 1);
}

void KVL_Studio_Drucken::build_print_area(QGridLayout* top)
{
    druckbereich_ = texts_.group(QStringLiteral("Druckbereich"), 923, this);
    druckbereich_->setObjectName(QStringLiteral("Druckbereich"));
    // The QGroupBox selector limits the grey to the box; without it the style would pass to the
    // labels inside.
    druckbereich_->setStyleSheet(QStringLiteral("QGroupBox { background-color: #c0c0c0; }"));
    auto* area = new QGridLayout(druckbereich_);
    auto* width_label = texts_.label(QStringLiteral("Breite ="), 924, druckbereich_);
    width_label->setObjectName(QStringLiteral("Label_Breite"));
    auto* height_label = texts_.label(QStringLiteral("Höhe ="), 925, druckbereich_);
    height_label->setObjectName(QStringLiteral("Label_Hoehe"));
    // Both size labels stay empty until list_selected has measured a printer.
    paper_width_ = new QLabel(druckbereich_);
    paper_width_->setObjectName(QStringLiteral("PaperWidth"));
    paper_height_ = new QLabel(druckbereich_);
    paper_height_->setObjectName(QStringLiteral("PaperHeight"));
    area->addWidget(width_label, 0, 0);
    area->addWidget(paper_width_, 0, 1);
    area->addWidget(height_label, 1, 0);
    area->addWidget(paper_height_, 1, 1);
    top->addWidget(druckbereich_, 3, 0, 1, 2);
}

void KVL_Studio_Drucken::build_margins(QGridLayout* top)
{
    auto* margins = new QGridLayout;
    auto margin_box = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        // Two characters keep the number below 100, so the cast to qint16 in start_clicked cannot
        // overflow.
        e->setMaxLength(2);
        e->setFixedWidth(40);
        FieldRule rule;
        rule.keep = kDigits;
        rule.max = 30;
        install_filter(e, rule);
        return e;
    };
    rand_oben_ = margin_box("DruckerRand_oben");
    rand_links_ = margin_box("DruckerRand_links");
    margins->addWidget(new QLabel(QStringLiteral("Rand oben"), this), 0, 0);
    margins->addWidget(rand_oben_, 0, 1);
    margins->addWidget(new QLabel(QStringLiteral("mm"), this), 0, 2);
    margins->addWidget(new QLabel(QStringLiteral("Rand links"), this), 1, 0);
    margins->addWidget(rand_links_, 1, 1);
    margins->addWidget(new QLabel(QStringLiteral("mm"), this), 1, 2);
    top->addLayout(margins, 0, 2, 4, 1);
}

void KVL_Studio_Drucken::build_buttons(QVBoxLayout* outer)
{
    auto* buttons = new QHBoxLayout;
    druck_starten_ = texts_.button(QStringLiteral("Ausdruck starten"), 919, this);
    druck_starten_->setObjectName(QStringLiteral("DruckStarten"));
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, this);
    cancel_->setObjectName(QStringLiteral("Abbrechen"));
    // Enter belongs to the margin boxes, not to a default button.
    druck_starten_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(druck_starten_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);
}

// With three printers, 0 to 2 give their names and 3, the PDF entry, gives an empty string. An
// index of -1 gives the same empty string, so callers must rule out negative values first.
QString KVL_Studio_Drucken::name_at(int index) const
{
    return index >= 0 && index < printers_.size() ? printers_.at(index) : QString();
}

void KVL_Studio_Drucken::fill_list(const QStringList& printers, const QString& default_printer)
{
    // The first item added to an empty combo box becomes current and emits the signal; without the
    // flag list_selected would run for it before the real choice is known.
    filling_ = true;
    drucker_liste_->addItems(printers);
    drucker_liste_->addItem(pdf_entry_text());
    // Going back to -1 makes the later setCurrentIndex a real change even for index 0; otherwise
    // no signal would come and the first printer would never be measured.
    drucker_liste_->setCurrentIndex(-1);
    filling_ = false;

    // The current printer: the one chosen last in this program run, else the system's default.
    int index = -1;
    qint16 orientation = 1;
    if (!einst_.Drucker_Name.isEmpty() && printers.contains(einst_.Drucker_Name)) {
        index = int(printers.indexOf(einst_.Drucker_Name));
        orientation = einst_.Ausrichtung;
    } else if (einst_.Drucker_Name.isEmpty() && !einst_.Pdf_Datei.isEmpty()) {
        // An empty name together with a PDF path means the PDF entry was used last. It sits right
        // behind the printers, so its index equals their number.
        index = int(printers.size());
        orientation = einst_.Ausrichtung;
    } else if (!default_printer.isEmpty() && printers.contains(default_printer)) {
        // Also reached when the remembered printer is no longer installed. The orientation then
        // comes from the printer's own default page layout, not from the record.
        index = int(printers.indexOf(default_printer));
        QPrinter p(QPrinterInfo::printerInfo(default_printer), QPrinter::HighResolution);
        orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    } else if (printers.isEmpty()) {
        index = 0; // no printer installed: the PDF entry is the only one
    }
    // Printers exist but none is the default: nothing is selected and the start button stays
    // disabled.
    if (index < 0)
        return;
    // Has to be stored before the index changes, because list_selected prepares the printer with
    // it. Values other than 2 count as portrait.
    einst_.Ausrichtung = orientation == 2 ? 2 : 1;
    (einst_.Ausrichtung == 2 ? querformat_ : hochformat_)->setChecked(true);
    drucker_liste_->setCurrentIndex(index); // runs list_selected
}

void KVL_Studio_Drucken::set_options_enabled(bool on)
{
    hochformat_->setEnabled(on);
    querformat_->setEnabled(on);
}

// Start is disabled first and enabled again only where an accepted entry stands behind it, so the
// button never outlives a failed choice.
void KVL_Studio_Drucken::list_selected(int index)
{
    druck_starten_->setEnabled(false);
    if (index < 0) {
        paper_width_->clear();
        paper_height_->clear();
        return;
    }
    const QString name = name_at(index);
    if (einst_.Ausrichtung != 2)
        einst_.Ausrichtung = 1;
    // Serves only for measuring and is gone when the method returns.
    QPrinter printer(QPrinter::HighResolution);
    if (!prepare_printer(printer, name, einst_.Ausrichtung)) {
        set_options_enabled(false);
        PromptService::message(this, text(929, QStringLiteral("Drucker nicht betriebsbereit !")),
                               text(927, QStringLiteral("Fehler")), QMessageBox::Critical);
        // einst_.Drucker still holds the last accepted entry: if 0 was accepted and 2 is refused,
        // the list goes back to 0 and may be started; with -1 it shows no entry. The signal is
        // blocked because the step back would otherwise measure again.
        const QSignalBlocker block(drucker_liste_);
        drucker_liste_->setCurrentIndex(einst_.Drucker);
        if (einst_.Drucker >= 0) {
            druck_starten_->setEnabled(true);
            set_options_enabled(true);
        }
        return;
    }
    einst_.Breite = qint16(printable_width_mm(printer));
    einst_.Hoehe = qint16(printable_height_mm(printer));
    paper_width_->setText(QStringLiteral("%1 mm").arg(einst_.Breite));
    paper_height_->setText(QStringLiteral("%1 mm").arg(einst_.Hoehe));
    einst_.Drucker = qint16(index);
    // Empty for the PDF entry, which is how fill_list recognises it next time. The colour test
    // below checks the name first, so a PDF never counts as monochrome.
    einst_.Drucker_Name = name;
    einst_.Einfarbig = !name.isEmpty() && QPrinterInfo::printerInfo(name).defaultColorMode() == QPrinter::GrayScale;
    druck_starten_->setEnabled(true);
    set_options_enabled(true);
    (einst_.Ausrichtung == 2 ? querformat_ : hochformat_)->setChecked(true);
}

void KVL_Studio_Drucken::orientation_clicked(qint16 orientation)
{
    // Width and height depend on the orientation, so the current entry is measured again with the
    // new value already stored.
    einst_.Ausrichtung = orientation;
    list_selected(drucker_liste_->currentIndex());
}

void KVL_Studio_Drucken::start_clicked()
{
    if (einst_.Drucker < 0) {
        PromptService::message(this, text(926, QStringLiteral("Sie haben keinen Drucker ausgewählt!")),
                               text(927, QStringLiteral("Fehler")), QMessageBox::Information);
        return;
    }
    const QString name = name_at(einst_.Drucker);
    if (name.isEmpty()) {
        // Printing into a PDF file: the file is chosen now.
        const QString dir = einst_.Pdf_Datei.isEmpty() ? QDir::homePath() : QFileInfo(einst_.Pdf_Datei).absolutePath();
        const QString path = PromptService::save_file(this, pdf_entry_text(), dir,
                                                      QStringLiteral("PDF-Dateien (*.pdf)"), QStringLiteral("pdf"));
        // Without a path the dialog stays open, and neither the margins nor the earlier PDF path
        // are changed.
        if (path.isEmpty())
            return;
        einst_.Pdf_Datei = path;
    }
    einst_.Rand_oben = qint16(leading_number(rand_oben_->text()));
    einst_.Rand_links = qint16(leading_number(rand_links_->text()));
    einst_.Drucker_Name = name;
    druck_starten_->setEnabled(false);
    accept();
}

void KVL_Studio_Drucken::reject()
{
    // list_selected has already stored an index by now, so it must be withdrawn before the dialog
    // ends. The name stays and serves as the preselection next time.
    einst_.Drucker = -1;
    QDialog::reject();
}

bool run_print_setup(Druck_Einstellungen& einst, QWidget* parent)
{
    KVL_Studio_Drucken dlg(einst, parent);
    dlg.exec();
    // The constructor's reset keeps an index from an earlier run from counting as a choice.
    return einst.Drucker != -1;
}

} // namespace kvl
