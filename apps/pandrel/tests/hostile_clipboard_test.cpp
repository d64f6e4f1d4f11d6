// The designer as the program puts it together on a desktop of its own, where another program owns
// the clipboard: one that offers 150,000 formats, one that answers 5 s late and one whose transfer
// never ends hold no picture for the page dialog that asks as it opens, and a paste in the button
// dialog is refused with the reason, while the window thread is never away more than 200 ms, the
// designer grows by less than the picture bound and no temporary file is left. The ordinary twin:
// another program's picture, small or sent in increments, still pastes.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QToolButton>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "apps/pandrel/tests/private_desktop.h"
#include "common/picture_file.h"
#include "common/ui/clipboard_picture.h"
#include "common/ui/prompt.h"
#include "platform/clipboard_reader.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/export/ui/print_management.h"
#include "designer/properties/ui/button_kit_window.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"
#include "common/ui/text_paste.h"
#include "designer/core/panel_records.h"
#include "designer/link/ui/rs_eingabe.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace kvl;
using kvl::test::on_next_modal;
using kvl::test::wait_until;
using kvl::test::WindowThreadGaps;

namespace {

// The clipboard files this process left in the temporary folder.
QStringList clipboard_files()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("kvl_clipboard_*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// A PNG of w x h pixels that does not compress much (its bytes grow with its pixels).
QString noisy_png(const QString& folder, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            row[x] = qRgb(int(seed >> 24), (x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1));
        }
    }
    const QString path = QDir(folder).filePath(QStringLiteral("bild_%1x%2.png").arg(w).arg(h));
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

class ClipboardSessions : public test::PandrelAssembled {
protected:
    void SetUp() override
    {
        if (!test::on_private_desktop())
            GTEST_SKIP() << "runs on a private desktop (HostileClipboard)";
        test::PandrelAssembled::SetUp();
        const QString panel = copy_demo();
        ASSERT_FALSE(panel.isEmpty());
        ASSERT_TRUE(start({panel}));
        PandrelState& st = program->state();
        page_id = st.PROJEKT_Daten.StartPage;
        for (qint32 id = 1; id < 1000 && !button_id; ++id)
            if (const auto b = st.Dateien.read_button(id); b && b->ID == id && b->PageID == page_id)
                button_id = id;
        ASSERT_GT(button_id, 0);
        for (qint32 id = 1; id < 1000 && !slider_id; ++id)
            if (const auto l = st.Dateien.read_slider(id); l && l->ID == id)
                slider_id = id;
        responder = std::make_shared<ScriptedResponder>();
        PromptService::install_responder(responder);
        // A temporary folder of the session's own: what the designer leaves there is its own.
        ASSERT_TRUE(temporary.isValid());
        old_tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary.path()));
        tmpdir_set = true;
    }
    void TearDown() override
    {
        if (tmpdir_set)
            old_tmpdir.isNull() ? void(qunsetenv("TMPDIR")) : void(qputenv("TMPDIR", old_tmpdir));
        PromptService::install_responder(nullptr);
        if (owner.state() != QProcess::NotRunning) {
            owner.kill();
            owner.waitForFinished(5000);
        }
        test::PandrelAssembled::TearDown();
    }
    // Another program takes the clipboard as `args` tell.
    bool own_clipboard(const QStringList& args)
    {
        owner.start(QStringLiteral(KVL_CLIPBOARD_OWNER), args);
        return wait_until([this] { return owner.canReadLine() || owner.state() == QProcess::NotRunning; }, 60000)
               && owner.readLine().trimmed() == "owning";
    }
    // The page dialog as it opens: whether its "Zw.-Ablage" is enabled once the clipboard answered.
    bool page_dialog_offers_paste(const std::function<void(Design_Page_Eigenschaften*)>& then = {})
    {
        bool shown = false;
        bool offered = false;
        on_next_modal<Design_Page_Eigenschaften>(
            [&](Design_Page_Eigenschaften* d) {
                EXPECT_TRUE(wait_until([d] { return !d->clipboard_asking(); }, 10000));
                offered = d->Clipb_copy()->isEnabled();
                if (then)
                    then(d);
                d->cancel_button()->click();
            },
            &shown);
        program->properties().page_properties(program->state().Dateien.read_page(page_id)->key());
        EXPECT_TRUE(shown);
        return offered;
    }
    // A paste into the button dialog's first row; the preview it shows then (null: none).
    QImage pasted_in_button_dialog()
    {
        bool shown = false;
        QImage preview;
        on_next_modal<Design_Button_Eigenschaften>(
            [&](Design_Button_Eigenschaften* d) {
                const QImage before = d->preview_image(0);
                d->Clipb_copy(0)->click();
                EXPECT_TRUE(wait_until([d] { return !d->pictures_pending(); }, 30000));
                preview = d->preview_image(0) == before ? QImage() : d->preview_image(0);
                d->cancel_button()->click();
            },
            &shown);
        program->properties().button_properties(button_id);
        EXPECT_TRUE(shown);
        return preview;
    }

    // An owner that does not answer as asked: no picture on opening where it does not tell its
    // formats as asked (`offered`: it tells them, the bytes are not asked then), a paste refused
    // with the reason.
    void no_picture_from(const QStringList& args, bool offered, const char* why)
    {
        const QStringList before = clipboard_files();
        ASSERT_TRUE(own_clipboard(args)) << owner.readAllStandardError().toStdString();
        responder->expect_message(QString::fromUtf8(why));
        const test::PeakMemory peak;
        ASSERT_TRUE(peak.ok());
        qint64 longest = 0;
        {
            const WindowThreadGaps gaps;
            EXPECT_EQ(page_dialog_offers_paste(), offered);
            EXPECT_TRUE(pasted_in_button_dialog().isNull());
            longest = gaps.longest();
        }
        std::printf("window thread away at most %lld ms (waits for a processor left out), grown by %lld KB\n", static_cast<long long>(longest),
                    static_cast<long long>(peak.growth() / 1024));
        EXPECT_LE(longest, 200);
        EXPECT_LT(peak.growth(), kMaxPictureFileBytes);
        EXPECT_TRUE(responder->all_used()) << responder->unused().toStdString();
        EXPECT_EQ(clipboard_files(), before);
    }

    bool menu_offers_paste(QWidget* target) { return test::edit_menu_offers_paste(target, true); }
    // The file ok wrote, as a picture.
    QSize written(const QString& file) const
    {
        return QImage(QDir(program->state().Pfad_Projekt.trimmed()).filePath(file)).size();
    }

    QTemporaryDir temporary;
    QByteArray old_tmpdir;
    bool tmpdir_set = false;
    QProcess owner;
    std::shared_ptr<ScriptedResponder> responder;
    qint32 page_id = 0;
    qint32 button_id = 0;
    qint32 slider_id = 0;
};

} // namespace

TEST_F(ClipboardSessions, AnOwnerOfEndlessFormatsHoldsNoPicture)
{
    no_picture_from({QStringLiteral("formats"), QStringLiteral("150000")}, false, "zu viele Formate");
}

TEST_F(ClipboardSessions, AnOwnerAnsweringLateHoldsNoPicture)
{
    QTemporaryDir dir;
    no_picture_from({QStringLiteral("late"), QStringLiteral("5000"), noisy_png(dir.path(), 40, 30)}, false,
                    "nicht rechtzeitig");
}

// Refused at its deadline, or at the byte bound where the machine takes the bytes faster than that.
TEST_F(ClipboardSessions, AnOwnerSendingWithoutEndHoldsNoPicture)
{
    no_picture_from({QStringLiteral("endless")}, true, "Zwischenablage");
}

// Another program's picture, in one piece and in increments, is offered as the page dialog opens
// and pastes there and in the button dialog.
TEST_F(ClipboardSessions, AnotherProgramsPictureStillPastes)
{
    QTemporaryDir dir;
    for (const QSize size : {QSize(40, 30), QSize(700, 500)}) {
        SCOPED_TRACE(size.width());
        const QString png = noisy_png(dir.path(), size.width(), size.height());
        ASSERT_TRUE(own_clipboard({QStringLiteral("picture"), png})) << owner.readAllStandardError().toStdString();
        bool from_clipboard = false;
        QSize shown;
        EXPECT_TRUE(page_dialog_offers_paste([&](Design_Page_Eigenschaften* d) {
            d->Clipb_copy()->click();
            EXPECT_TRUE(wait_until([d] { return !d->pictures_pending() && !d->preview_image().isNull(); }, 30000));
            from_clipboard = d->Bild_aus_Zwischenablage();
            shown = d->preview_image().size();
        }));
        EXPECT_TRUE(from_clipboard);
        EXPECT_FALSE(shown.isEmpty());
        const QImage pasted = pasted_in_button_dialog();
        EXPECT_FALSE(pasted.isNull());
        owner.kill();
        owner.waitForFinished(5000);
    }
    EXPECT_TRUE(responder->seen().isEmpty());
}

// The reader's bounds at their limits: the last count of formats and of bytes that passes and the
// first that is refused, the bytes in one piece and in increments.
TEST_F(ClipboardSessions, TheReadersBoundsHoldAtTheirLimits)
{
    ClipboardLimits limits;
    limits.step_ms = kClipboardDeadlineMs;
    limits.max_formats = kClipboardMaxFormats;
    for (const int formats : {kClipboardMaxFormats, kClipboardMaxFormats + 1}) {
        SCOPED_TRACE(formats);
        ASSERT_TRUE(own_clipboard({QStringLiteral("formats"), QString::number(formats)}));
        const ClipboardRead r = x11_clipboard_picture_format(qgetenv("DISPLAY"), {"image/png"}, limits);
        EXPECT_EQ(r.format, formats <= kClipboardMaxFormats ? QByteArray("image/png") : QByteArray());
        EXPECT_EQ(r.why.contains(QStringLiteral("zu viele Formate")), formats > kClipboardMaxFormats);
        owner.kill();
        owner.waitForFinished(5000);
    }
    QTemporaryDir dir;
    for (const int size : {1000, 200000}) { // in one piece; in increments of 64 KB
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 251);
        const QString file = dir.filePath(QStringLiteral("bytes_%1").arg(size));
        ASSERT_TRUE(test::write_file_bytes(file, bytes));
        ASSERT_TRUE(own_clipboard({QStringLiteral("picture"), file}));
        for (const qint64 bound : {qint64(size), qint64(size) - 1}) {
            SCOPED_TRACE(QStringLiteral("%1 bytes, bound %2").arg(size).arg(bound).toStdString());
            QTemporaryFile out;
            ASSERT_TRUE(out.open());
            limits.max_bytes = bound;
            const ClipboardRead r = x11_clipboard_picture(qgetenv("DISPLAY"), {"image/png"}, limits, out.handle());
            if (bound == size) {
                EXPECT_EQ(r.format, QByteArray("image/png")) << r.why.toStdString();
                EXPECT_EQ(r.bytes, size);
                out.seek(0);
                EXPECT_EQ(out.readAll(), bytes);
            } else {
                EXPECT_TRUE(r.format.isEmpty());
                EXPECT_TRUE(r.why.contains(QStringLiteral("zu groß"))) << r.why.toStdString();
            }
        }
        owner.kill();
        owner.waitForFinished(5000);
    }
    // Increments ended by an empty value of 32-bit items: the picture is whole all the same.
    {
        const QString file = dir.filePath(QStringLiteral("bytes_200000"));
        ASSERT_TRUE(own_clipboard({QStringLiteral("picture32"), file}));
        QTemporaryFile out;
        ASSERT_TRUE(out.open());
        limits.max_bytes = 200000;
        const ClipboardRead r = x11_clipboard_picture(qgetenv("DISPLAY"), {"image/png"}, limits, out.handle());
        EXPECT_EQ(r.format, QByteArray("image/png")) << r.why.toStdString();
        EXPECT_EQ(r.bytes, 200000);
        owner.kill();
        owner.waitForFinished(5000);
    }
    // A picture that cannot be kept (the disk full), in one piece and in increments: refused with
    // its reason, at once.
    for (const char* way : {"picture", "picture32"}) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(own_clipboard({QString::fromLatin1(way), dir.filePath(QStringLiteral("bytes_200000"))}));
        QFile full(QStringLiteral("/dev/full"));
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        limits.max_bytes = 200000;
        const ClipboardRead r = x11_clipboard_picture(qgetenv("DISPLAY"), {"image/png"}, limits, full.handle());
        EXPECT_TRUE(r.format.isEmpty());
        EXPECT_TRUE(r.why.contains(QStringLiteral("kann nicht abgelegt werden"))) << r.why.toStdString();
        owner.kill();
        owner.waitForFinished(5000);
    }
}

// "ok" pressed 0.3 s after "Zw.-Ablage" while the owner answers each request 0.6 s late: the
// dialog shows that it waits, and the pasted picture is the one it stores, in the page, button and
// slider dialogs.
TEST_F(ClipboardSessions, OkStoresThePasteOnItsWay)
{
    QTemporaryDir dir;
    const QString png = noisy_png(dir.path(), 37, 23);
    ASSERT_GT(slider_id, 0);
    const auto ok_after_paste = [&](QDialog* d, QPushButton* paste, QPushButton* ok,
                                    const std::function<bool()>& pending) {
        paste->click();
        QElapsedTimer since;
        since.start();
        wait_until([&] { return since.elapsed() >= 300; });
        ASSERT_TRUE(pending()) << "the paste arrived before ok: the owner was not late";
        ok->click();
        EXPECT_TRUE(pending());
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(d->cursor().shape(), Qt::BusyCursor);
        EXPECT_TRUE(wait_until([d] { return !d->isVisible(); }, 60000)) << "the dialog never closed";
    };
    struct Case {
        const char* dialog;
        QString file;
        std::function<void()> open;
    };
    const std::vector<Case> cases{
        {"page", page_picture(page_id),
         [&] {
             on_next_modal<Design_Page_Eigenschaften>([&](Design_Page_Eigenschaften* d) {
                 ASSERT_TRUE(wait_until([d] { return !d->clipboard_asking(); }, 10000));
                 ASSERT_TRUE(d->Clipb_copy()->isEnabled());
                 ok_after_paste(d, d->Clipb_copy(), d->ok_button(), [d] { return d->pictures_pending(); });
             });
             program->properties().page_properties(program->state().Dateien.read_page(page_id)->key());
         }},
        {"button", button_picture(button_id, 0),
         [&] {
             on_next_modal<Design_Button_Eigenschaften>([&](Design_Button_Eigenschaften* d) {
                 ok_after_paste(d, d->Clipb_copy(0), d->ok_button(), [d] { return d->pictures_pending(); });
             });
             program->properties().button_properties(button_id);
         }},
        {"slider", track_picture(slider_id),
         [&] {
             on_next_modal<Design_Leveler_Eigenschaften>([&](Design_Leveler_Eigenschaften* d) {
                 ok_after_paste(d, d->Level_Picture(5), d->ok_button(), [d] { return d->pictures_pending(); });
             });
             program->properties().slider_properties(slider_id);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_TRUE(own_clipboard({QStringLiteral("late"), QStringLiteral("600"), png}));
        c.open();
        EXPECT_EQ(written(c.file), QSize(37, 23)) << "the pasted picture was not stored";
        owner.kill();
        owner.waitForFinished(5000);
    }
    EXPECT_TRUE(responder->seen().isEmpty());

    // The button kit: "Weiter" pressed while the pasted base is on its way waits for it and steps on
    // with it; "Ergebnis temporär speichern" then stores what a store made afterwards stores.
    SCOPED_TRACE("kit");
    ASSERT_TRUE(own_clipboard({QStringLiteral("late"), QStringLiteral("600"), png}));
    program->frame().run(DesignerCommand::Baukasten);
    Design_Button_Baukasten* kit = program->properties().button_kit();
    ASSERT_TRUE(kit);
    const int first_step = kit->Kit_Schritt();
    kit->Get_Clipboard()->click();
    QElapsedTimer since;
    since.start();
    wait_until([&] { return since.elapsed() >= 300; });
    ASSERT_TRUE(kit->pictures_pending()) << "the paste arrived before the step: the owner was not late";
    kit->NEXT_Step()->click();
    EXPECT_EQ(kit->Kit_Schritt(), first_step) << "stepped on without the pasted base";
    EXPECT_FALSE(kit->NEXT_Step()->isEnabled());
    EXPECT_EQ(kit->cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(wait_until([&] { return kit->Kit_Schritt() == first_step + 1; }, 60000)) << "the step never came";
    EXPECT_TRUE(kit->NEXT_Step()->isEnabled());
    EXPECT_NE(kit->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(kit->kit().Orig_Button_Base.size(), QSize(37, 23)) << "the step did not take the pasted base";
    kit->toEnd_Step()->click();
    kit->Temp_store()->click();
    const QImage stored = kit->kit().Temp_Pic;
    EXPECT_FALSE(stored.isNull());
    owner.kill();
    owner.waitForFinished(5000);
}

// A picture chosen through the search while a paste is still on its way (an owner sending 24 MB
// at 6 MB a second), also after ok was pressed to wait for the paste, is the one ok stores: the
// choice releases the waiting ok, the dialog stays for ok to be pressed anew, and the paste that
// ends afterwards changes nothing and says nothing.
TEST_F(ClipboardSessions, AFileChosenWhileAPasteIsOnItsWayWins)
{
    QTemporaryDir dir;
    QByteArray bytes(24 << 20, '\0');
    for (int i = 0; i < bytes.size(); i += 512)
        bytes[i] = char(i >> 9);
    const QString sent = dir.filePath(QStringLiteral("langsam.png"));
    ASSERT_TRUE(test::write_file_bytes(sent, bytes));
    bytes.clear();
    QImage chosen(11, 7, QImage::Format_RGB32);
    chosen.fill(Qt::darkCyan);
    QTemporaryDir library;
    ASSERT_TRUE(chosen.save(QDir(library.path()).filePath(QStringLiteral("gewaehlt.bmp")), "BMP"));
    ASSERT_TRUE(own_clipboard({QStringLiteral("paced"), QStringLiteral("6000000"), sent}));
    bool shown = false;
    on_next_modal<Design_Button_Eigenschaften>(
        [&](Design_Button_Eigenschaften* d) {
            d->Clipb_copy(0)->click();
            // Ok pressed while the paste is on its way waits for it.
            d->ok_button()->click();
            EXPECT_FALSE(d->ok_button()->isEnabled());
            bool searched = false;
            bool chosen_before_the_paste = false;
            on_next_modal<Design_Picture_Search_Select>(
                [&](Design_Picture_Search_Select* s) {
                    s->set_folder(library.path());
                    const bool picked = wait_until([&] {
                        s->pick(1);
                        return s->ok_button()->isEnabled();
                    }, 30000);
                    EXPECT_TRUE(picked);
                    chosen_before_the_paste = d->pictures_pending();
                    picked ? s->ok_button()->click() : void(s->close());
                },
                &searched);
            d->Button_Picture(0)->click();
            EXPECT_TRUE(searched);
            EXPECT_TRUE(chosen_before_the_paste) << "the paste ended before the choice: the owner was not slow";
            // What the user did since the ok wins: the dialog stays, and ok is pressed anew.
            EXPECT_TRUE(d->isVisible()) << "the choice closed the dialog by the ok pressed before it";
            EXPECT_TRUE(d->ok_button()->isEnabled());
            // The read ends in its own time; what it brings is delivered to the window thread.
            wait_for_clipboard_reads();
            QCoreApplication::processEvents();
            EXPECT_TRUE(wait_until([d] { return !d->pictures_pending(); }, 30000));
            d->ok_button()->click();
        },
        &shown);
    program->properties().button_properties(button_id);
    EXPECT_TRUE(shown);
    EXPECT_EQ(written(button_picture(button_id, 0)), QSize(11, 7)) << "the paste took the choice's place";
    EXPECT_TRUE(responder->seen().isEmpty()) << responder->seen().first().text.toStdString();
}

// A paste that holds nothing, and the designer's own clipboard one byte past the picture bound, are
// not taken: the page keeps its picture; the one past the bound is refused as "zu groß", and one
// at the bound is taken to be read.
TEST_F(ClipboardSessions, AnEmptyOrOversizedClipboardPictureIsNotTaken)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("leer.png"));
    ASSERT_TRUE(test::write_file_bytes(empty, QByteArray()));
    ASSERT_TRUE(own_clipboard({QStringLiteral("picture"), empty}));
    const auto paste_in_page_dialog = [&] {
        bool from_clipboard = true;
        page_dialog_offers_paste([&](Design_Page_Eigenschaften* d) {
            d->Clipb_copy()->click();
            EXPECT_TRUE(wait_until([d] { return !d->pictures_pending(); }, 60000));
            from_clipboard = d->Bild_aus_Zwischenablage();
        });
        return from_clipboard;
    };
    EXPECT_FALSE(paste_in_page_dialog()) << "an empty picture was taken";
    EXPECT_TRUE(responder->seen().isEmpty()) << responder->seen().first().text.toStdString();
    owner.kill();
    owner.waitForFinished(5000);

    QByteArray big(kMaxPictureFileBytes + 1, '\0');
    std::memcpy(big.data(), "\x89PNG\r\n\x1a\n", 8);
    for (const qint64 size : {kMaxPictureFileBytes + 1, kMaxPictureFileBytes}) {
        SCOPED_TRACE(size);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"), QByteArray::fromRawData(big.constData(), size));
        QGuiApplication::clipboard()->setMimeData(data);
        const qsizetype said = responder->seen().size();
        if (size > kMaxPictureFileBytes) {
            responder->expect_message(QStringLiteral("zu groß"));
            EXPECT_FALSE(paste_in_page_dialog());
            EXPECT_TRUE(responder->all_used()) << responder->unused().toStdString();
        } else {
            EXPECT_TRUE(paste_in_page_dialog()) << "a picture at the bound was not taken";
            for (qsizetype i = said; i < responder->seen().size(); ++i)
                EXPECT_FALSE(responder->seen()[i].text.contains(QStringLiteral("zu groß")));
        }
        QGuiApplication::clipboard()->clear();
    }
}

// A 24-megapixel photo copied by another program as a PNG of about 70 MB, sent in increments of
// 64 KB at 8 MB a second (a loaded machine's rate): "Zw.-Ablage" pastes it.
TEST_F(ClipboardSessions, ALargePictureSentSlowlyInIncrementsPastes)
{
    QTemporaryDir dir;
    QImage photo(6000, 4000, QImage::Format_RGB888);
    quint32 seed = 4711;
    for (int y = 0; y < photo.height(); ++y) {
        uchar* row = photo.scanLine(y);
        for (int x = 0; x < photo.width() * 3; x += 4) {
            seed = seed * 1664525u + 1013904223u;
            std::memcpy(row + x, &seed, std::min(4, photo.width() * 3 - x));
        }
    }
    const QString png = dir.filePath(QStringLiteral("foto.png"));
    ASSERT_TRUE(photo.save(png, "PNG", 0));
    photo = QImage();
    const qint64 size = QFileInfo(png).size();
    ASSERT_GT(size, 70'000'000);
    ASSERT_LT(size, kMaxPictureFileBytes);
    ASSERT_TRUE(own_clipboard({QStringLiteral("paced"), QStringLiteral("8000000"), png}));
    bool pasted = false;
    QElapsedTimer took;
    EXPECT_TRUE(page_dialog_offers_paste([&](Design_Page_Eigenschaften* d) {
        took.start();
        d->Clipb_copy()->click();
        EXPECT_TRUE(wait_until([d] { return d->Bild_aus_Zwischenablage() || !d->pictures_pending(); }, 120000));
        pasted = d->Bild_aus_Zwischenablage();
    }));
    std::printf("%lld bytes pasted in %lld ms\n", static_cast<long long>(size), static_cast<long long>(took.elapsed()));
    EXPECT_TRUE(pasted);
    EXPECT_TRUE(responder->seen().isEmpty()) << responder->seen().first().text.toStdString();
}

// An owner that stalls mid-way (a large picture announced, 16 increments sent) is refused a step
// after its last increment, one that sends without end (10 increments a second, 64 KB announced)
// at the bound of what it announced: each well before the time its announcement or the picture
// bound would allow.
TEST_F(ClipboardSessions, AStalledOwnerAndAnEndlessOneAreRefusedWithinTheirBounds)
{
    QTemporaryDir dir;
    QByteArray bytes(40 << 20, '\0');
    for (int i = 0; i < bytes.size(); i += 4096)
        bytes[i] = char(i >> 12);
    const QString file = dir.filePath(QStringLiteral("gross.bin"));
    ASSERT_TRUE(test::write_file_bytes(file, bytes));
    bytes.clear();
    const struct {
        QStringList owner;
        qint64 at_most_ms;
        const char* said; // a stalled piece is late by the step's time, not the transfer's
    } cases[] = {
        {{QStringLiteral("stall"), QStringLiteral("16"), file}, 6000, "nicht rechtzeitig (in 1 s)"},
        {{QStringLiteral("endless"), QStringLiteral("100")}, 6000, "nicht rechtzeitig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner.join(QLatin1Char(' ')).toStdString());
        ASSERT_TRUE(own_clipboard(c.owner));
        responder->expect_message(QString::fromUtf8(c.said));
        qint64 took = -1;
        on_next_modal<Design_Button_Eigenschaften>([&](Design_Button_Eigenschaften* d) {
            QElapsedTimer since;
            since.start();
            d->Clipb_copy(0)->click();
            EXPECT_TRUE(wait_until([d] { return !d->pictures_pending(); }, 120000));
            took = since.elapsed();
            d->cancel_button()->click();
        });
        program->properties().button_properties(button_id);
        std::printf("%s refused after %lld ms\n", qPrintable(c.owner.first()), static_cast<long long>(took));
        EXPECT_GE(took, 0);
        EXPECT_LE(took, c.at_most_ms);
        EXPECT_TRUE(responder->all_used()) << responder->unused().toStdString();
        owner.kill();
        owner.waitForFinished(5000);
    }
}

// An owner of 150,000 formats: a right click and Ctrl+V in the button dialog's name field, Ctrl+V
// and a right click in the terminal: the window thread is never away more than 200 ms, each paste
// is refused with the reason, and the designer ends at once when it is closed.
TEST_F(ClipboardSessions, TextFieldsAndTheTerminalNeverWaitForTheOwner)
{
    ASSERT_TRUE(own_clipboard({QStringLiteral("formats"), QStringLiteral("150000")}));
    pandrel::KVL_Studio_Terminal* t = program->link()->open_terminal();
    ASSERT_TRUE(t);
    t->show_tab(0);
    qint64 longest = 0;
    {
        const WindowThreadGaps gaps;
        on_next_modal<Design_Button_Eigenschaften>([&](Design_Button_Eigenschaften* d) {
            QLineEdit* name = d->ButtonName();
            const QString before = name->text();
            EXPECT_FALSE(menu_offers_paste(name));
            responder->expect_message(QStringLiteral("zu viele Formate"));
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            EXPECT_TRUE(wait_until([&] { return responder->all_used(); }, 10000));
            EXPECT_EQ(name->text(), before);
            d->cancel_button()->click();
        });
        program->properties().button_properties(button_id);
        QPlainTextEdit* pane = t->Terminal_Text();
        responder->expect_message(QStringLiteral("zu viele Formate"));
        QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(wait_until([&] { return responder->all_used(); }, 10000));
        EXPECT_FALSE(menu_offers_paste(pane->viewport()));
        longest = gaps.longest();
    }
    std::printf("window thread away at most %lld ms (waits for a processor left out)\n", static_cast<long long>(longest));
    EXPECT_LE(longest, 200);
    QElapsedTimer ending;
    ending.start();
    program.reset();
    wait_for_clipboard_reads();
    std::printf("the designer ended %lld ms after it was closed\n", static_cast<long long>(ending.elapsed()));
    EXPECT_LE(ending.elapsed(), 5000);
}

// The ordinary twin: another program's text pastes into the name field by Ctrl+V and through the
// menu, and into the terminal, which sends it.
TEST_F(ClipboardSessions, AnotherProgramsTextStillPastes)
{
    const QString text = QStringLiteral("Grüße 42");
    ASSERT_TRUE(own_clipboard({QStringLiteral("text"), text}));
    on_next_modal<Design_Button_Eigenschaften>([&](Design_Button_Eigenschaften* d) {
        QLineEdit* name = d->ButtonName();
        name->clear();
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(wait_until([&] { return name->text() == text; }, 10000)) << name->text().toStdString();
        name->clear();
        EXPECT_TRUE(menu_offers_paste(name));
        EXPECT_TRUE(wait_until([&] { return name->text() == text; }, 10000)) << name->text().toStdString();
        // A middle click pastes the selection (the owner's text too) once.
        name->clear();
        QTest::mouseClick(name, Qt::MiddleButton);
        EXPECT_TRUE(wait_until([&] { return name->text().contains(text); }, 10000)) << name->text().toStdString();
        wait_for_clipboard_reads();
        QCoreApplication::processEvents();
        EXPECT_EQ(name->text(), text);
        d->cancel_button()->click();
    });
    program->properties().button_properties(button_id);
    // In a text area, a middle click pastes the selection where it was clicked.
    QPlainTextEdit area;
    area.setPlainText(QStringLiteral("Zeile eins\nZeile zwei"));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.moveCursor(QTextCursor::End);
    const QPoint first_line = area.cursorRect(QTextCursor(area.document())).center();
    QTest::mouseClick(area.viewport(), Qt::MiddleButton, Qt::NoModifier, first_line);
    EXPECT_TRUE(wait_until([&] { return area.toPlainText().contains(text); }, 10000));
    wait_for_clipboard_reads();
    QCoreApplication::processEvents();
    EXPECT_EQ(area.toPlainText(), text + QStringLiteral("Zeile eins\nZeile zwei"));
    pandrel::KVL_Studio_Terminal* t = program->link()->open_terminal();
    ASSERT_TRUE(t);
    t->show_tab(0);
    // The pasted text goes out as a direct command at the link's next send tick; with no connection
    // the program first asks for one (cancelled here).
    bool asked = false;
    QString sending;
    test::answer_when_shown<pandrel::RS_EINGABE>([&](pandrel::RS_EINGABE* d) {
        asked = true;
        sending = program->link()->link().Direktkommando();
        d->reject();
    });
    QTest::keyClick(t->Terminal_Text(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(wait_until([&] { return t->Terminal_Text()->toPlainText().contains(text); }, 10000));
    ASSERT_TRUE(wait_until([&] { return asked; }, 10000)) << "no connection asked for";
    EXPECT_EQ(sending, text);
    EXPECT_TRUE(responder->seen().isEmpty());
}

// Another program that answers each request 0.3 s late, well within the reader's deadline: its
// text still pastes into the name field, once, by Ctrl+V, through the menu and by a middle click.
// The keys and clicks come through the windows, as the window system hands them over, so the event
// loop turns between the paste and the owner's answer.
TEST_F(ClipboardSessions, AnotherProgramsLateTextStillPastes)
{
    const QString text = QStringLiteral("Spät 7");
    ASSERT_TRUE(own_clipboard({QStringLiteral("late-text"), QStringLiteral("300"), text}));
    const auto click = [](QWidget* w, Qt::MouseButton button, const QPoint& at) {
        QTest::mouseClick(w->window()->windowHandle(), button, Qt::NoModifier, w->mapTo(w->window(), at));
    };
    const struct {
        const char* way;
        std::function<void(QLineEdit*)> paste;
    } ways[] = {
        {"Ctrl+V",
         [](QLineEdit* name) {
             name->setFocus();
             QTest::keyClick(name->window()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"menu",
         [&](QLineEdit* name) {
             click(name, Qt::RightButton, name->rect().center());
             QMenu* menu = nullptr;
             QAction* paste = nullptr;
             const bool offered = wait_until([&] {
                 menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                 paste = menu ? menu->findChild<QAction*>(QStringLiteral("kvl_paste")) : nullptr;
                 return paste && paste->isEnabled();
             }, 10000);
             ASSERT_TRUE(offered) << "no edit menu, or its paste never enabled";
             click(menu, Qt::LeftButton, menu->actionGeometry(paste).center());
         }},
        {"middle click", [&](QLineEdit* name) { click(name, Qt::MiddleButton, name->rect().center()); }},
    };
    on_next_modal<Design_Button_Eigenschaften>([&](Design_Button_Eigenschaften* d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        QLineEdit* name = d->ButtonName();
        for (const auto& w : ways) {
            SCOPED_TRACE(w.way);
            name->clear();
            w.paste(name);
            EXPECT_TRUE(name->text().isEmpty()) << "pasted at once: not the other program's answer";
            EXPECT_TRUE(wait_until([&] { return name->text() == text; }, 10000)) << name->text().toStdString();
            wait_for_clipboard_reads();
            QCoreApplication::processEvents();
            EXPECT_EQ(name->text(), text);
        }
        d->cancel_button()->click();
    });
    program->properties().button_properties(button_id);
    EXPECT_TRUE(responder->seen().isEmpty());
}

// Run with -display naming the desktop whose clipboard holds a picture (DISPLAY unset, or naming
// another X server): "Zw.-Ablage" follows the clipboard of the display the designer is shown on.
TEST_F(ClipboardSessions, ZwAblageFollowsTheDisplayShownOn)
{
    bool from_clipboard = false;
    EXPECT_TRUE(page_dialog_offers_paste([&](Design_Page_Eigenschaften* d) {
        d->Clipb_copy()->click();
        EXPECT_TRUE(wait_until([d] { return !d->pictures_pending(); }, 30000));
        from_clipboard = d->Bild_aus_Zwischenablage();
    }));
    EXPECT_TRUE(from_clipboard);
}

class PandrelGuardsPrintPreview : public test::PandrelAssembled { };

// The print preview's "Bild" puts the page at its largest zoom on the clipboard as PNG bytes (as
// another program's picture is read) and leaves the preview at the zoom it had.
TEST_F(PandrelGuardsPrintPreview, ThePicturePutOnTheClipboardIsThePageAtItsLargest)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    QGuiApplication::clipboard()->clear();
    bool shown = false;
    QImage copied;
    QSize preview;
    QSizeF zoom_before, zoom_after;
    on_next_modal<Design_Print_Management>(
        [&](Design_Print_Management* d) {
            QToolButton* picture = nullptr;
            for (QToolButton* b : d->findChildren<QToolButton*>())
                if (b->toolTip().contains(QStringLiteral("Bild in die Zwischenablage")))
                    picture = b;
            EXPECT_TRUE(picture);
            zoom_before = d->preview_twips();
            preview = d->preview().size();
            if (picture)
                picture->click();
            zoom_after = d->preview_twips();
            if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
                copied = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
            d->reject();
        },
        &shown);
    program->frame().run(DesignerCommand::DruckManagement);
    ASSERT_TRUE(shown);
    ASSERT_FALSE(copied.isNull());
    EXPECT_GT(copied.width(), preview.width());
    EXPECT_GT(copied.height(), preview.height());
    EXPECT_EQ(zoom_after, zoom_before);
}

// Each session on a private desktop with a window manager, where the clipboard is the X server's.
class HostileClipboard : public ::testing::TestWithParam<const char*> { };

TEST_P(HostileClipboard, OnAPrivateDesktop)
{
    test::PrivateDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.missing().toStdString();
    const test::PrivateDesktop::Session s = desktop.run_session(QStringLiteral("ClipboardSessions.") + QLatin1String(GetParam()));
    EXPECT_TRUE(s.passed()) << s.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(HostileClipboardSessions, HostileClipboard,
                         ::testing::Values("AnOwnerOfEndlessFormatsHoldsNoPicture", "AnOwnerAnsweringLateHoldsNoPicture",
                                           "AnOwnerSendingWithoutEndHoldsNoPicture", "AnotherProgramsPictureStillPastes",
                                           "TheReadersBoundsHoldAtTheirLimits", "OkStoresThePasteOnItsWay",
                                           "AFileChosenWhileAPasteIsOnItsWayWins",
                                           "AnEmptyOrOversizedClipboardPictureIsNotTaken",
                                           "ALargePictureSentSlowlyInIncrementsPastes",
                                           "AStalledOwnerAndAnEndlessOneAreRefusedWithinTheirBounds",
                                           "TextFieldsAndTheTerminalNeverWaitForTheOwner",
                                           "AnotherProgramsTextStillPastes", "AnotherProgramsLateTextStillPastes"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The designer started as `pandrel -display <desktop>` without DISPLAY, or with DISPLAY naming
// another X server: its clipboard is the one of the desktop it is shown on.
class HostileClipboardDisplay : public ::testing::TestWithParam<bool> { };

TEST_P(HostileClipboardDisplay, TheReaderAsksTheDisplayTheDesignerIsShownOn)
{
    test::PrivateDesktop shown;
    test::PrivateDesktop other;
    if (!shown.ready() || !other.ready())
        GTEST_SKIP() << shown.missing().toStdString() << other.missing().toStdString();
    QTemporaryDir dir;
    QProcess owner;
    QProcessEnvironment owner_env = QProcessEnvironment::systemEnvironment();
    owner_env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(shown.display()));
    owner.setProcessEnvironment(owner_env);
    owner.start(QStringLiteral(KVL_CLIPBOARD_OWNER), {QStringLiteral("picture"), noisy_png(dir.path(), 40, 30)});
    ASSERT_TRUE(test::wait_until([&] { return owner.canReadLine() || owner.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(owner.readLine().trimmed(), "owning");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    if (GetParam())
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(other.display()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KVL_PRIVATE_DESKTOP_SESSION"), QStringLiteral("1"));
    QProcess session;
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::MergedChannels);
    session.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ClipboardSessions.ZwAblageFollowsTheDisplayShownOn"),
                   QStringLiteral("-display"), QString::fromLatin1(shown.display())});
    QByteArray out;
    const bool ended = test::wait_until([&] {
        out += session.readAll();
        return session.state() == QProcess::NotRunning;
    }, 180000);
    if (!ended)
        test::stop_program(session);
    out += session.readAll();
    test::stop_program(owner);
    test::ChildTestRun run;
    run.output = QString::fromLocal8Bit(out);
    run.exit_code = ended && session.exitStatus() == QProcess::NormalExit ? session.exitCode() : -1;
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(HostileClipboardDisplays, HostileClipboardDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DisplayNamingAnotherServer" : "NoDisplay");
                         });
