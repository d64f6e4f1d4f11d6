/*
 * Builds and runs the form that assigns a line to the closing and to the opening of each system
 * input. The constructor makes buttons for sixteen inputs, and load() hides the second eight when
 * the system has only eight. load() also sizes and fills rows_, which the base form and the
 * print-out then use through the same row functions. The input count therefore has to be set
 * before load() and kept afterwards.
 */
#include "studio/events/ui/input_config.h"

#include "common/language.h"
#include "common/ui/print_canvas.h"
#include "studio/events/event_files.h"
#include "studio/events/ui/event_print.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

// At 15 twips per pixel, which holds for 96 dpi, this is 695 by 249 pixels.
constexpr int kDesignWidth = 10425; // twips
constexpr int kDesignHeight = 3735;
constexpr int kMaxInputs = 16;

} // namespace

KVL_Studio_Input_config::KVL_Studio_Input_config(EventsContext& ctx, QWidget* parent)
    : EventKeysForm(ctx, parent)
{
    setObjectName(QStringLiteral("KVL_Studio_Input_config"));
    set_captions({{QStringLiteral("Systemeingänge konfigurieren"), 256},
                  {QStringLiteral("1) System-Eingang wählen"), 296},
                  {QStringLiteral("gewählter Eingang"), 297},
                  {QStringLiteral("Kontakt schließen"), 298},
                  {QStringLiteral("Kontakt öffnen"), 299}});

    // The input count is not known yet in the constructor, so the full number of buttons is made
    // and load() decides which are visible.
    make_key_buttons(kMaxInputs, QSize(32, 32));
    for (int k = 1; k <= kMaxInputs; ++k)
        key_button(k)->setStyleSheet(QStringLiteral("QPushButton { background-color: #c0ffc0; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);
    outer->setMenuBar(menu_bar_);
    auto* main = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(heading1_);
    auto* upper = new QHBoxLayout;
    upper->setSpacing(4);
    for (int k = 1; k <= 8; ++k)
        upper->addWidget(key_button(k));
    upper->addStretch();
    left->addLayout(upper);
    // Inputs 9 to 16 sit in a frame of their own, so their grey background can be hidden together
    // with them.
    backgrd_16_ = new QFrame(this);
    backgrd_16_->setObjectName(QStringLiteral("Backgrd_16"));
    // The selector with the object name limits the grey to this frame; a plain background rule
    // would pass on to the widgets inside it.
    backgrd_16_->setStyleSheet(QStringLiteral("QFrame#Backgrd_16 { background-color: #808080; }"));
    auto* lower = new QHBoxLayout(backgrd_16_);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(4);
    for (int k = 9; k <= kMaxInputs; ++k)
        lower->addWidget(key_button(k));
    left->addWidget(backgrd_16_, 0, Qt::AlignLeft);
    left->addWidget(simulation_);
    left->addStretch();
    main->addLayout(left);

    auto* middle = new QVBoxLayout;
    middle->addWidget(select_caption_);
    middle->addWidget(select_label_);
    middle->addStretch();
    main->addLayout(middle);

    auto* right = new QGridLayout;
    right->addWidget(heading2_, 0, 0, 1, 2);
    right->addWidget(close_label_, 1, 0, 1, 2);
    right->addWidget(close_, 2, 0);
    right->addWidget(designer_button(0), 2, 1);
    right->addWidget(open_label_, 3, 0, 1, 2);
    right->addWidget(open_, 4, 0);
    right->addWidget(designer_button(1), 4, 1);
    right->setRowStretch(5, 1);
    main->addLayout(right, 1);
    outer->addLayout(main, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clear_);
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addWidget(cancel_);
    outer->addLayout(bottom);

    Sprachtexte_setzen();
    fix_size(kDesignWidth, kDesignHeight);
}

QString KVL_Studio_Input_config::event_file() const
{
    return input_event_file(ctx_.project_folder(), IMAC_DeviceNumber);
}

bool KVL_Studio_Input_config::load()
{
    // A refused count ends here, before the rows are resized or a button is shown or hidden.
    if (!input_count_ok(IMAC_Push_Count)) {
        count_message(300);
        return false;
    }
    const int n = IMAC_Push_Count;
    // Two rows for each input: 16 rows for 8 inputs, 32 for 16. open_row() works with the count as
    // well, so IMAC_Push_Count must keep this value while the rows are in use.
    rows_ = EventRows(2 * n);
    for (int k = 9; k <= kMaxInputs; ++k)
        key_button(k)->setVisible(n == kMaxInputs);
    backgrd_16_->setVisible(n == kMaxInputs);
    const QString path = event_file();
    // A missing file is accepted, and the form opens with the new rows.
    if (QFileInfo(path).isFile())
        IMAC_Datei_laden(path, rows_);
    loaded_ = true;
    // Comes last, because the lines of input 1 can be shown only once the rows have been read.
    select_key(1);
    return true;
}

void KVL_Studio_Input_config::IMAC_Daten_drucken()
{
    PrintCanvas c(ctx_.print, this);
    if (!c.begin())
        return;
    const QString family = PrintCanvas::kDefaultFamily;
    const int n = IMAC_Push_Count;
    const int y0 = print_event_head(c, QStringLiteral("Kavelo ") + text(254, QStringLiteral("System-Eingänge")),
                                    ctx_.project_name, IMAC_DeviceNumber);
    c.set_font(family, 12, true);
    c.text_at(0, y0 + 3, text(342, QStringLiteral("Nr :")));
    c.set_font(family, 10);
    c.text_at(15, y0 + 3, text(298, QStringLiteral("Kontakt schließen")));
    c.print_line();
    c.set_x(15);
    c.print_line(text(299, QStringLiteral("Kontakt öffnen")));
    const double rule = c.y();
    c.line(0, rule, 190, rule);
    // Every input is printed, even one without lines, unlike the radio print-out, which leaves out
    // unused keys.
    for (int i = 1; i <= n; ++i) {
        double top = rule + 5;
        if (i > 1) {
            // The break is tested 1 mm below the last text and the entry itself stands 3 mm lower:
            // with y at 100 the test is made at 101 and the number is placed at 104. After a break
            // this sum no longer applies and 18 mm is used.
            top = c.y() + 1 + 3;
            if (c.page_break_due(c.y() + 1)) {
                c.new_page();
                top = 18;
            }
        }
        c.set_font(family, 12, true);
        c.text_at(0, top, QString::number(i));
        c.set_font(family, 10);
        c.text_at(15, top, rows_.line(input_close_row(i)));
        c.print_line();
        // Moves the opening line under the closing line, right of the number column.
        c.set_x(15);
        c.print_line(rows_.line(input_open_row(n, i)));
    }
    c.end_doc();
}

} // namespace kvl
