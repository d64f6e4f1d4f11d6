/*
 * Shows one standard page, or a blank one, with ticked popups over it as a scaled preview, and
 * prints or copies that picture with a describing text. A page choice, a popup tick or a zoom step
 * changes the preview size, the ratio or the popup order; the paint routines then build a new
 * image in preview_, which the label, the clipboard and the printer share. Sizes are held in twips
 * and turned into pixels when an image is made. While filling_ is set, the handlers ignore changes
 * the program itself makes to the controls.
 */
#include "designer/export/ui/print_management.h"
#include "common/ui/clipboard_picture.h"

#include "common/ini_file.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/print_canvas.h"
#include "common/ui/print_setup.h"
#include "common/vb_number.h"
#include "designer/core/element_painter.h"
#include "designer/core/pandrel_state.h"
#include "common/ui/editor_support.h"
#include "common/ui/input_filters.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {
const QString kOptions = QStringLiteral("RVP_OPTIONS");
// Serves twice: as the floor for the stored height of the text panel and as the minimum the
// splitter lets the user drag it to.
constexpr double kPanelMin = 1230; // twips
constexpr double kPreviewLeft = 2160, kPreviewTop = 1080;

// Reads one stored window measure as a number. The constructor replaces a height or width of zero
// or less by its own default, so an unusable entry cannot give an empty window.
double key_twips(const QString& ini, const QString& key)
{
    return Val(INI_lesen(ini, kOptions, key));
}
} // namespace

// The order matters: build() creates the splitter and registers the texts, so the sizes and the
// language can only be applied after it, and load_pages() fills controls that must already exist.
Design_Print_Management::Design_Print_Management(PandrelState& st, QWidget* parent)
    : QDialog(parent), st_(st), painter_(std::make_unique<ElementPainter>(st.Dateien, st.Pfad_Projekt))
{
    build();
    const double top = key_twips(st.INI_Datei, QStringLiteral("PrintMan_Top"));
    const double left = key_twips(st.INI_Datei, QStringLiteral("PrintMan_Left"));
    double height = key_twips(st.INI_Datei, QStringLiteral("PrintMan_Height"));
    double width = key_twips(st.INI_Datei, QStringLiteral("PrintMan_Width"));
    const double down = std::max(kPanelMin, key_twips(st.INI_Datei, QStringLiteral("PrintMan_Menue_DN_Height")));
    if (height <= 0)
        height = 9000;
    if (width <= 0)
        width = 10125;
    setGeometry(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(width), twips_to_pixels(height));
    // The preview gets what the text panel leaves. With the default height of 9000 and a stored
    // panel height of 900, the panel is raised to 1230 and the preview gets 7770 twips.
    splitter_->setSizes({twips_to_pixels(height - down), twips_to_pixels(down)});
    Sprachtexte_setzen();
    load_pages();
}

// Defined here and not in the header because the unique_ptr needs the full ElementPainter type to
// delete it, and the header only declares that class.
Design_Print_Management::~Design_Print_Management() = default;

// connect_controls() has to come last, since it uses the pointers that the three build helpers
// set. bottom_ likewise exists only after build_text_panel() has run.
void Design_Print_Management::build()
{
    setWindowTitle(QStringLiteral("Druck-Management"));
    texts_.remember_title(this, 1034);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->addLayout(build_toolbar());
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(build_preview(splitter_));
    splitter_->addWidget(build_text_panel(splitter_));
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, false);
    bottom_->setMinimumHeight(twips_to_pixels(kPanelMin));
    root->addWidget(splitter_, 1);
    connect_controls();
}

QVBoxLayout* Design_Print_Management::build_toolbar()
{
    // Two rows, so that the window's first width holds every control: the tool buttons with the
    // header, then the standard page with its size.
    auto* bar = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    auto* page_row = new QHBoxLayout;
    bar->addLayout(top);
    bar->addLayout(page_row);
    // Makes one button of the upper row, left to right in call order. A tip number above 0 also
    // registers the tooltip, so that a language change replaces the German text given here.
    auto tool = [&](const QString& caption, const QString& tip, int tip_no) {
        auto* b = new QToolButton(this);
        b->setText(caption);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        if (tip_no > 0)
            texts_.remember_tooltip(b, tip_no);
        top->addWidget(b);
        return b;
    };
    cancel_ = tool(QStringLiteral("Abbrechen"), QStringLiteral("Abbrechen"), 61);
    print_ = tool(QStringLiteral("Drucken"), QStringLiteral("Drucken"), 889);
    plus_ = tool(QStringLiteral("+"), QStringLiteral("vergrößern"), 1036);
    minus_ = tool(QStringLiteral("-"), QStringLiteral("verkleinern"), 1037);
    max_ = tool(QStringLiteral("1:1"), QStringLiteral("originale Größe"), 1038);
    neutral_ = tool(QStringLiteral("[ ]"), QStringLiteral("Größe anpassen"), 1039);
    clip_pic_ = tool(QStringLiteral("Bild"), QStringLiteral("Bild in die Zwischenablage"), 1035);
    header_ = new QLineEdit(QStringLiteral("KAVELO Ravipad Design"), this);
    header_->setMaxLength(40);
    // Lets eventFilter() see the focus arrive, so that the whole header is selected and typing
    // replaces it.
    header_->installEventFilter(this);
    // As wide as its text: squeezed by the row, the box showed only the text's end.
    header_->setMinimumWidth(width_for_text(header_, header_->text()));
    top->addWidget(header_, 1);
    page_row->addWidget(texts_.label(QStringLiteral("Standardseite"), 1043, this));
    pages_box_ = new QComboBox(this);
    pages_box_->setMinimumContentsLength(16);
    page_row->addWidget(pages_box_);
    max_h_ = new QLineEdit(QStringLiteral("1600"), this);
    max_v_ = new QLineEdit(QStringLiteral("1200"), this);
    for (QLineEdit* e : {max_h_, max_v_}) {
        // These two fields only display the page size in pixels; choose_page() writes them, and
        // nothing reads them back in this window's code.
        e->setReadOnly(true);
        e->setFixedWidth(width_for_text(e, QString::number(kMaxGeometryPixels))); // every page size whole
    }
    page_row->addWidget(max_h_);
    page_row->addWidget(new QLabel(QStringLiteral("x"), this));
    page_row->addWidget(max_v_);
    page_row->addStretch(1);
    return bar;
}

// Builds the popup list on the left and the grey stage on the right. The picture label is a child
// of the stage without a layout, because a layout would undo the positions that dragging and the
// zoom routines give it.
QWidget* Design_Print_Management::build_preview(QWidget* parent)
{
    auto* middle = new QWidget(parent);
    auto* ml = new QHBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    left_ = new QWidget(middle);
    auto* ll = new QVBoxLayout(left_);
    ll->setContentsMargins(0, 0, 0, 0);
    popup_label_ = texts_.label(QStringLiteral("Popup-Seite"), 760, left_);
    popup_list_ = new QListWidget(left_);
    // Rows follow the names, not the order in which popups were loaded, so a row number says
    // nothing about a page. Each item therefore carries its page id as user data.
    popup_list_->setSortingEnabled(true);
    ll->addWidget(popup_label_);
    ll->addWidget(popup_list_, 1);
    // 2160 less a gap of 120 leaves a column of 2040 twips.
    left_->setFixedWidth(twips_to_pixels(kPreviewLeft - 120));
    // Both stay hidden until choose_page() has a valid entry and shows them.
    popup_label_->hide();
    popup_list_->hide();
    ml->addWidget(left_);
    stage_ = new QWidget(middle);
    stage_->setAutoFillBackground(true);
    QPalette pal = stage_->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    stage_->setPalette(pal);
    picture_ = new QLabel(stage_);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_->installEventFilter(this);
    picture_->setCursor(Qt::OpenHandCursor);
    ml->addWidget(stage_, 1);
    return middle;
}

QWidget* Design_Print_Management::build_text_panel(QWidget* parent)
{
    bottom_ = new QWidget(parent);
    auto* bl = new QVBoxLayout(bottom_);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* bline = new QHBoxLayout;
    auto_check_ = texts_.check_box(QStringLiteral("autom. Texterstellung"), 1042, bottom_);
    // Ticked before connect_controls() runs, so this does not yet start AutoText_erstellen(),
    // which needs the page list to be filled.
    auto_check_->setChecked(true);
    clip_text_ = new QToolButton(bottom_);
    clip_text_->setText(QStringLiteral("Text"));
    clip_text_->setToolTip(QStringLiteral("Kopiert den gesamten Text in die Zwischenablage"));
    texts_.remember_tooltip(clip_text_, 1044);
    bline->addWidget(auto_check_);
    bline->addStretch(1);
    bline->addWidget(clip_text_);
    bl->addLayout(bline);
    text_ = new QPlainTextEdit(bottom_);
    bl->addWidget(text_, 1);
    return bottom_;
}

// Wires the controls to the routines. The handlers for the page list and the text box test
// filling_ here, while popup_item_changed() tests it itself.
void Design_Print_Management::connect_controls()
{
    // Collects a burst of resize events into one repaint: each event restarts the 350 ms, so the
    // preview is fitted once the window has come to rest.
    form_sizer_ = new QTimer(this);
    form_sizer_->setSingleShot(true);
    form_sizer_->setInterval(350);
    connect(form_sizer_, &QTimer::timeout, this, [this] {
        if (!repaint_pending_)
            return;
        Lupe_neutral();
        repaint_pending_ = false;
    });
    // Moving the splitter changes the stage but does not resize the window, so resizeEvent() would
    // not notice it. The preview is fitted directly, without the timer.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { Lupe_neutral(); });

    connect(cancel_, &QToolButton::clicked, this, &QDialog::close);
    connect(print_, &QToolButton::clicked, this, &Design_Print_Management::print_clicked);
    connect(plus_, &QToolButton::clicked, this, &Design_Print_Management::Lupe_plus);
    connect(minus_, &QToolButton::clicked, this, &Design_Print_Management::Lupe_minus);
    connect(max_, &QToolButton::clicked, this, &Design_Print_Management::Lupe_max);
    connect(neutral_, &QToolButton::clicked, this, &Design_Print_Management::Lupe_neutral);
    connect(clip_pic_, &QToolButton::clicked, this, &Design_Print_Management::copy_picture);
    connect(clip_text_, &QToolButton::clicked, this, &Design_Print_Management::copy_text);
    connect(pages_box_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!filling_)
            choose_page(i);
    });
    connect(popup_list_, &QListWidget::itemChanged, this, &Design_Print_Management::popup_item_changed);
    // A change typed by the user switches the automatic text off, so that the next page or popup
    // choice does not overwrite it.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling_)
            auto_check_->setChecked(false);
    });
    // Switching the box on again builds the text at once and replaces whatever was typed.
    connect(auto_check_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            AutoText_erstellen();
    });
}

// Fills both lists from the project and ends with the entry for no page chosen. Item data and
// check states raise change signals as they are set, so filling_ must stay true until both lists
// are complete.
void Design_Print_Management::load_pages()
{
    BusyCursor busy;
    order_.clear();
    const ExportProject project(st_.Pfad_Projekt);
    pages_ = print_pages(project);
    filling_ = true;
    pages_box_->clear();
    // Entry 0 has the page id 0, which the rest of the class reads as "no standard page" and shows
    // as a blank area of the project's largest width and height.
    pages_box_->addItem(QStringLiteral("-") + text(1040, QStringLiteral("ohne")) + QStringLiteral("-"), 0);
    for (const auto& e : pages_.standard)
        pages_box_->addItem(e.name, e.id);
    popup_list_->clear();
    for (const auto& e : pages_.popups) {
        auto* item = new QListWidgetItem(e.name, popup_list_);
        item->setData(Qt::UserRole, e.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    filling_ = false;
    // The preview's first size: the window's room for it.
    preview_w_ = 7000;
    preview_h_ = 5000;
    // Adding the first entry has already made index 0 current, so this call raises no signal.
    // choose_page(0) must therefore be called explicitly to paint the first preview.
    pages_box_->setCurrentIndex(0);
    choose_page(0);
}

// Gives the page id of the current entry, or 0 for "-ohne-" and also when the list has no current
// entry.
qint32 Design_Print_Management::chosen_page() const
{
    return pages_box_->currentData().toInt();
}

// Derives ratio_ from the preview size and the page size, both in twips. Without a page the
// largest page size counts; a page that cannot be read counts as 0 by 0. Call it after each change
// of preview_w_ or preview_h_ and before painting, since the paint routines use the stored ratio.
void Design_Print_Management::PageRatio_berechnen(qint32 page_id)
{
    double w = pages_.max_width, h = pages_.max_height;
    if (page_id > 0) {
        const auto page = st_.Dateien.read_page(page_id);
        w = page ? page->Width : 0;
        h = page ? page->Height : 0;
    }
    ratio_ = page_ratio(preview_w_, preview_h_, w, h);
}

// Starts over for another standard page: new ratio, no popups, new text, new picture. A negative
// index, which a combo box reports when nothing is selected, changes nothing.
void Design_Print_Management::choose_page(int index)
{
    if (index < 0)
        return;
    const qint32 id = pages_box_->itemData(index).toInt();
    PageRatio_berechnen(id);
    order_.clear();
    print_->setEnabled(true);
    clip_pic_->setEnabled(true);
    popup_label_->show();
    popup_list_->show();
    // Without the flag, each tick removed here would run popup_item_changed() and repaint the
    // preview in between.
    filling_ = true;
    for (int i = 0; i < popup_list_->count(); ++i)
        popup_list_->item(i)->setCheckState(Qt::Unchecked);
    filling_ = false;
    // With ratio 0 there is nothing to scale, so text and both images are emptied. A null image
    // has the size 0 by 0, which makes the picture label vanish from the stage.
    if (ratio_ == 0) {
        filling_ = true;
        text_->clear();
        filling_ = false;
        preview_ = QImage();
        main_page_ = QImage();
        show_preview();
        return;
    }
    AutoText_erstellen();
    if (id <= 0) {
        Paint_empty_Page();
        // Paint_empty_Page() sets preview_ but not main_page_, so the copy is made here;
        // Paint_Mainpage_Controls() keeps its own.
        main_page_ = preview_;
    } else {
        Paint_Mainpage_Controls();
    }
    double w = pages_.max_width, h = pages_.max_height;
    if (id > 0)
        if (const auto page = st_.Dateien.read_page(id)) {
            w = page->Width;
            h = page->Height;
        }
    // The cast cuts off a fraction, so a partly covered pixel does not count.
    max_h_->setText(QString::number(qint64(w / kTwipsPerPixel)));
    max_v_->setText(QString::number(qint64(h / kTwipsPerPixel)));
}

// Paints the chosen page and then the ticked popups into a new image and leaves preview_
// untouched. The image is at least 1 by 1 pixel so that a QPainter can open it; with a ratio of 0
// or less it stays plain grey.
QImage Design_Print_Management::compose(double ratio, QSize size) const
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    if (ratio <= 0)
        return image;
    painter_->reread_folder(); // one listing of the project folder per picture
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qint32 id = chosen_page();
    if (id <= 0) {
        p.fillRect(scaled_pixels(0, 0, pages_.max_width, pages_.max_height, ratio), Qt::white);
    } else if (const auto page = st_.Dateien.read_page(id)) {
        QImage surface = painter_->page_surface(*page, ratio);
        {
            // The inner block ends this painter before the surface is drawn into the image, so the
            // controls are complete by then.
            QPainter sp(&surface);
            sp.setRenderHint(QPainter::SmoothPixmapTransform);
            painter_->Backgrd_Paint_Controls(sp, *page, ratio);
        }
        p.drawImage(0, 0, surface);
    }
    // Later popups cover earlier ones where they overlap, so the order comes from order_ and not
    // from the name-sorted list. A popup whose page cannot be read is left out and the rest are
    // still painted.
    for (const qint32 popup_id : order_.painting()) {
        const auto popup = st_.Dateien.read_page(popup_id);
        if (!popup)
            continue;
        const QRect at = scaled_pixels(popup->Left, popup->Top, popup->Width, popup->Height, ratio);
        p.drawImage(at.topLeft(), painter_->popup_picture(*popup, ratio, at.size()));
    }
    return image;
}

void Design_Print_Management::Paint_empty_Page()
{
    const PopupOrder keep = order_;
    order_.clear();
    const qint32 id = chosen_page();
    Q_UNUSED(id);
    QImage image(QSize(twips_to_pixels(preview_w_), twips_to_pixels(preview_h_)).expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    if (ratio_ > 0) {
        QPainter p(&image);
        p.fillRect(scaled_pixels(0, 0, pages_.max_width, pages_.max_height, ratio_), Qt::white);
    }
    order_ = keep;
    preview_ = image;
    show_preview();
}

// Repaints the standard page alone and keeps it in main_page_. A call that arrives while a page is
// being painted returns at once.
void Design_Print_Management::Paint_Mainpage_Controls()
{
    if (painting_)
        return;
    if (chosen_page() < 1) {
        preview_ = QImage();
        show_preview();
        return;
    }
    BusyCursor busy;
    painting_ = true;
    // compose() draws whatever popups order_ holds, so they are taken out for this picture and put
    // back afterwards. Otherwise main_page_ would contain popups, and unticking the last one would
    // not remove it from the preview.
    const PopupOrder keep = order_;
    order_.clear();
    preview_ = compose(ratio_, QSize(twips_to_pixels(preview_w_), twips_to_pixels(preview_h_)));
    order_ = keep;
    main_page_ = preview_;
    painting_ = false;
    show_preview();
}

// Shows the page with its popups. When none is ticked, the kept main_page_ is enough and no new
// composition is needed; this relies on main_page_ having been painted at the present zoom, which
// repaint_all() sees to.
void Design_Print_Management::Paint_Popuppages_Controls()
{
    if (chosen_page() < 1)
        Paint_empty_Page();
    else
        preview_ = main_page_;
    if (order_.painting().isEmpty()) {
        show_preview();
        return;
    }
    preview_ = compose(ratio_, QSize(twips_to_pixels(preview_w_), twips_to_pixels(preview_h_)));
    show_preview();
}

// The label has no layout to size it, so it must be resized to the image by hand, or a larger zoom
// would be cut off.
void Design_Print_Management::show_preview()
{
    picture_->setPixmap(QPixmap::fromImage(preview_));
    picture_->resize(preview_.size());
}

// To be called after each change of the preview size. The ratio comes first because the paint
// routines read it, then the page without popups, then the popups over it.
void Design_Print_Management::repaint_all()
{
    PageRatio_berechnen(chosen_page());
    if (chosen_page() < 1)
        Paint_empty_Page();
    else
        Paint_Mainpage_Controls();
    if (!order_.painting().isEmpty())
        Paint_Popuppages_Controls();
}

// Runs for each changed check box. It hands all ticked ids to order_, which decides the painting
// order, and then refreshes picture and text.
void Design_Print_Management::popup_item_changed(QListWidgetItem*)
{
    if (filling_)
        return;
    QList<qint32> ticked;
    for (int i = 0; i < popup_list_->count(); ++i)
        if (popup_list_->item(i)->checkState() == Qt::Checked)
            ticked << popup_list_->item(i)->data(Qt::UserRole).toInt();
    order_.update(ticked);
    Paint_Popuppages_Controls();
    AutoText_erstellen();
}

// Sets the state without filling_, so the itemChanged signal refreshes preview and text as a click
// would. The loop does not stop at the first match: popups with the same name are all changed.
void Design_Print_Management::tick_popup(const QString& name, bool on)
{
    for (int i = 0; i < popup_list_->count(); ++i)
        if (popup_list_->item(i)->text() == name)
            popup_list_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Rebuilds the description from the project, the chosen page and the ticked popups, these in list
// order. An unticked box leaves the text alone. Pages that cannot be read are left out.
void Design_Print_Management::AutoText_erstellen()
{
    if (!auto_check_->isChecked())
        return;
    AutoTextInput in;
    in.today = QDate::currentDate();
    in.project_name = st_.PROJEKT_Name;
    in.project = st_.PROJEKT_Daten;
    in.page_name = pages_box_->currentText();
    if (chosen_page() > 0)
        if (const auto page = st_.Dateien.read_page(chosen_page()))
            in.page = *page;
    for (int i = 0; i < popup_list_->count(); ++i)
        if (popup_list_->item(i)->checkState() == Qt::Checked)
            if (const auto p = st_.Dateien.read_page(popup_list_->item(i)->data(Qt::UserRole).toInt()))
                in.popups << *p;
    // Keeps the textChanged handler from taking this text for the user's typing and unticking the
    // box.
    filling_ = true;
    text_->setPlainText(auto_text(in).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    text_->moveCursor(QTextCursor::End);
    filling_ = false;
}

// Adds 800 twips to both sides. The limit is tested before the step, so it can be passed once: a
// height of 15800 grows to 16600, and the next call does nothing.
void Design_Print_Management::Lupe_plus()
{
    if (preview_w_ > 20000 || preview_h_ > 16000)
        return;
    preview_w_ += 800;
    preview_h_ += 800;
    repaint_all();
}

// Takes 800 twips off both sides, with the same test before the step. From 7000 by 5000, four
// calls lead to 3800 by 1800; the fifth stops because the height is below 2000.
void Design_Print_Management::Lupe_minus()
{
    if (preview_w_ < 2000 || preview_h_ < 2000)
        return;
    preview_w_ -= 800;
    preview_h_ -= 800;
    repaint_all();
}

// Makes the preview as large as the page itself. copy_picture() and Design_drucken() use it to get
// an unreduced picture. A page without a usable size keeps the former preview size.
void Design_Print_Management::Lupe_max()
{
    double w = pages_.max_width, h = pages_.max_height;
    if (chosen_page() > 0)
        if (const auto page = st_.Dateien.read_page(chosen_page())) {
            w = page->Width;
            h = page->Height;
        }
    if (w > 0 && h > 0) {
        preview_w_ = w;
        preview_h_ = h;
    }
    picture_->move(0, 0);
    repaint_all();
}

// Fits the preview to the stage, with 150 twips held back in each direction for the small offset
// of the picture. A stage too small to leave anything keeps the former size for that direction.
void Design_Print_Management::Lupe_neutral()
{
    picture_->move(6, 6);
    const double w = pixels_to_twips(stage_->width()) - 150;
    const double h = pixels_to_twips(stage_->height()) - 150;
    if (w > 0)
        preview_w_ = w;
    if (h > 0)
        preview_h_ = h;
    repaint_all();
}

// Borrows the preview for a full-size picture. The clipboard must be served before repaint_all(),
// which replaces preview_ by the picture at the user's zoom.
void Design_Print_Management::copy_picture()
{
    BusyCursor busy;
    const QSizeF keep(preview_w_, preview_h_);
    Lupe_max();
    put_picture_on_clipboard(preview_);
    preview_w_ = keep.width();
    preview_h_ = keep.height();
    repaint_all();
}

void Design_Print_Management::copy_text()
{
    QApplication::clipboard()->setText(text_->toPlainText());
}

void Design_Print_Management::print_clicked()
{
    Druck_Einstellungen einst;
    if (!run_print_setup(einst, this))
        return;
    Design_drucken(einst);
}

// Picture and size are taken over at full size and the user's zoom is restored before printing
// starts, so the window looks right even if the printer cannot be opened. The result is false if
// the print job does not begin, otherwise what end_doc() reports.
bool Design_Print_Management::Design_drucken(const Druck_Einstellungen& settings)
{
    // Full size: the page at ratio 1.
    const QSizeF keep(preview_w_, preview_h_);
    Lupe_max();
    // The copy keeps its contents when repaint_all() assigns a new image to preview_.
    const QImage picture = preview_;
    const QSizeF picture_twips(preview_w_, preview_h_);
    preview_w_ = keep.width();
    preview_h_ = keep.height();
    repaint_all();

    PrintCanvas c(settings, this);
    if (!c.begin())
        return false;
    c.set_font(PrintCanvas::kDefaultFamily, 8);
    c.print_line();
    c.set_font(18, true);
    c.print_line(header_->text());
    c.set_font(12, false);
    c.print_line();
    c.set_font(8, false);
    c.print_line();
    const QSizeF mm = printed_picture_mm(picture_twips.width(), picture_twips.height(), {c.page_width(), c.page_height()},
                                         {c.left_margin(), c.top_margin()}, settings.Ausrichtung, c.printer_area_mm());
    // An empty picture or one without width is skipped; the header and the text are still printed.
    if (!picture.isNull() && mm.width() > 0)
        c.picture(picture, 0, kPrintPictureTopMm, mm.width(), mm.height());
    const double h = round_half_even(mm.height());
    c.set_font(10, false);
    // The text starts 30 mm below the rounded picture height, measured from the top: a picture
    // 100.4 mm high rounds to 100, so the text begins at 130.
    c.move_to(0, h + 30);
    c.print(text_->toPlainText());
    return c.end_doc();
}

// Stores the measures under the keys the constructor reads. A minimized or maximized window is not
// stored, so the last normal size survives. geometry() leaves out the window frame, matching
// setGeometry() on the way back; otherwise the window would shift with each opening.
void Design_Print_Management::save_geometry()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    const QRect g = geometry();
    const QList<std::pair<QString, double>> keys = {
        {QStringLiteral("PrintMan_Top"), pixels_to_twips(g.top())},
        {QStringLiteral("PrintMan_Left"), pixels_to_twips(g.left())},
        {QStringLiteral("PrintMan_Height"), pixels_to_twips(g.height())},
        {QStringLiteral("PrintMan_Width"), pixels_to_twips(g.width())},
        {QStringLiteral("PrintMan_Menue_DN_Height"), pixels_to_twips(bottom_->height())},
    };
    for (const auto& [key, value] : keys)
        INI_schreiben(st_.INI_Datei, kOptions, key, QString::number(qint64(value)));
}

void Design_Print_Management::closeEvent(QCloseEvent* e)
{
    save_geometry();
    QDialog::closeEvent(e);
}

// Only marks the repaint and restarts the timer; painting the page for each event while the user
// drags the window edge would be slow.
void Design_Print_Management::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    repaint_pending_ = true;
    form_sizer_->start();
}

bool Design_Print_Management::eventFilter(QObject* watched, QEvent* e)
{
    // Selecting is put off until the current event is done, because the mouse press that brings
    // the focus would set the cursor and drop the selection again.
    if (watched == header_ && e->type() == QEvent::FocusIn)
        QTimer::singleShot(0, header_, &QLineEdit::selectAll);
    if (watched == picture_) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton)
                drag_start_ = m->position().toPoint();
        } else if (e->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(e);
            // The mouse position is relative to the label, which moves along. Pressed at (10,10)
            // and now at (15,12), the label moves by (5,2), and the pointer is over (10,10) again,
            // so drag_start_ stays valid for the whole drag.
            if (m->buttons() & Qt::LeftButton)
                picture_->move(picture_->pos() + m->position().toPoint() - drag_start_);
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace kvl
