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
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/property_dialogs.h"

using namespace kvl;
using kvl::test::on_next_modal;
using kvl::test::wait_until;

namespace {

// The longest the window thread was away from its event loop while it ran: a timer of 10 ms and
// the gaps between its turns, less the time the thread waited for a processor in each (on a loaded
// machine the scheduler, not the program, keeps it away then; the kernel counts that wait).
class WindowThreadGaps {
public:
    WindowThreadGaps()
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 waited = runqueue_wait_ns();
            const qint64 gap = since_.restart() - (waited - waited_) / 1000000;
            waited_ = waited;
            longest_ = std::max(longest_, gap);
        });
        waited_ = runqueue_wait_ns();
        since_.start();
        timer_.start(10);
    }
    qint64 longest() const { return longest_; }

private:
    // This thread's time waiting on a run queue (ns), from /proc/thread-self/schedstat; 0 without it.
    static qint64 runqueue_wait_ns()
    {
        QFile f(QStringLiteral("/proc/thread-self/schedstat"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = f.readAll().simplified().split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() : 0;
    }
    QTimer timer_;
    QElapsedTimer since_;
    qint64 waited_ = 0;
    qint64 longest_ = 0;
};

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

    QTemporaryDir temporary;
    QByteArray old_tmpdir;
    bool tmpdir_set = false;
    QProcess owner;
    std::shared_ptr<ScriptedResponder> responder;
    qint32 page_id = 0;
    qint32 button_id = 0;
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
    limits.deadline_ms = kClipboardDeadlineMs;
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
                                           "TheReadersBoundsHoldAtTheirLimits"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
