/*
 * Builds the relay name dialog on the shared name list form. Two labels double as storage: the
 * caller's count and path go in as captions and are read back when the list is filled and when OK
 * writes, so both must be set before the first show. Filling also notes what kind of file was
 * found, and OK uses that to decide whether to ask first.
 */
#include "studio/events/ui/relais_names.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/events/ui/event_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kDesignWidth = 3525; // twips
constexpr int kDesignHeight = 5385;

// Image1: a relay coil and its contact.
QPixmap relay_picture()
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(QColor(0xf0, 0xd0, 0x60));
    p.drawRect(QRectF(4, 14, 14, 20));
    // Four windings at y = 18, 22, 26 and 30, inside the coil body that spans 14 to 34.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(4, 18 + i * 4), QPointF(18, 18 + i * 4));
    p.drawLine(QPointF(24, 30), QPointF(36, 20));
    p.drawEllipse(QPointF(24, 30), 2, 2);
    p.drawEllipse(QPointF(36, 32), 2, 2);
    return pm;
}

} // namespace

KVL_Studio_RelaisNames::KVL_Studio_RelaisNames(EventsContext& ctx, QWidget* parent)
    : NameListForm(ctx, kNameChars, parent)
{
    setObjectName(QStringLiteral("KVL_Studio_RelaisNames"));
    setWindowTitle(QStringLiteral("Relais-Namen vergeben"));
    texts_.remember_title(this, 155);

    count_ = new QLabel(this);
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    file_ = new QLabel(this);
    // In no layout and hidden: the label only stores the text that RelaisFile() returns.
    file_->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 4, 8, 8);
    outer->setMenuBar(menu_bar_);
    auto* top = new QHBoxLayout;
    auto* image = new QLabel(this);
    image->setPixmap(relay_picture());
    top->addWidget(image, 0, Qt::AlignTop);
    auto* labels = new QVBoxLayout;
    labels->addWidget(label1_);
    labels->addWidget(label2_);
    labels->addWidget(count_);
    top->addLayout(labels, 1);
    outer->addLayout(top);
    outer->addWidget(edit_);
    outer->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addStretch();
    outer->addLayout(bottom);

    // The texts go in before the size is fixed, because longer captions can raise the minimum size
    // that fix_size() has to respect.
    Sprachtexte_setzen();
    fix_size(kDesignWidth, kDesignHeight);
}

void KVL_Studio_RelaisNames::set_RelaisCount(const QString& count)
{
    count_->setText(count);
}

void KVL_Studio_RelaisNames::set_RelaisFile(const QString& path)
{
    file_->setText(path);
}

QString KVL_Studio_RelaisNames::RelaisCount() const
{
    return count_->text();
}

QString KVL_Studio_RelaisNames::RelaisFile() const
{
    return file_->text();
}

int KVL_Studio_RelaisNames::relay_count() const
{
    // The caption is free text, so its number is bounded: "-3" gives 0, "40000" gives 32767.
    return qBound(0, int(Val(count_->text())), 32767);
}

void KVL_Studio_RelaisNames::fill()
{
    const RelayNames r = read_relay_names(trim_blanks(RelaisFile()), relay_count());
    // Kept for ok_clicked(), which does not determine the kind again.
    kind_ = r.kind;
    set_names(r.names);
}

void KVL_Studio_RelaisNames::ok_clicked()
{
    const QString path = trim_blanks(RelaisFile());
    // Any answer but Yes returns before the write, so the dialog stays open with its edits.
    if (kind_ == RelayFileKind::Foreign) {
        beep();
        const QString question = text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + path +
                                 QStringLiteral("\"\nist keine Relais-Datei.\n\n") +
                                 text(211, QStringLiteral("Bereits vorhandene Funktionsdatei ersetzen ?"));
        if (PromptService::ask(this, question, kStudioTitle) != QMessageBox::Yes)
            return;
    }
    // The last argument is true only if the list came from a relay file; for a missing or a
    // confirmed foreign file it is false.
    close_after(path, write_relay_names(path, names(), kind_ == RelayFileKind::Relay));
}

void KVL_Studio_RelaisNames::RELAIS_Daten_drucken()
{
    print_list(QStringLiteral("Kavelo System-Relais"), Uebergabe_DevNr);
}

} // namespace kvl
