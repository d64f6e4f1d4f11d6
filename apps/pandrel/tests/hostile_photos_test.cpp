// The designer as the program puts it together, where a user sets a photo: every dialog that sets
// a picture takes a 12- and a 24-megapixel JPEG (baseline and progressive) and a 24-megapixel PNG,
// chosen through the picture search or pasted as the clipboard's bytes, stores it as a Windows
// bitmap at its own size and the editor shows it; a picture that is refused is named with why.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/picture_file.h"
#include "common/ui/prompt.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "designer/core/ui/page_window.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/picture_library.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"

using namespace kvl;
using kvl::test::on_next_modal;
using kvl::test::wait_until;

constexpr int kDecodeWaitMs = 120000;

namespace {

// A smooth picture whose colour tells where a pixel is (JPEG keeps it within a few steps).
QRgb colour_at(int x, int y, QSize size)
{
    return qRgb(x * 255 / std::max(1, size.width() - 1), y * 255 / std::max(1, size.height() - 1), 96);
}

struct Photo {
    const char* name;
    QSize size;
    const char* format;
    bool progressive;
};

const Photo kPhotos[] = {
    {"photo12.jpg", {4000, 3000}, "jpeg", false},
    {"photo12p.jpg", {4000, 3000}, "jpeg", true},
    {"photo24.jpg", {6000, 4000}, "jpeg", false},
    {"photo24p.jpg", {6000, 4000}, "jpeg", true},
    {"photo24.png", {6000, 4000}, "png", false},
};

// The photos, made once for all tests in a folder of their own each (the picture search lists one).
QString photo_file(const Photo& p)
{
    static QTemporaryDir cache;
    const QString folder = QDir(cache.path()).filePath(QString::fromLatin1(p.name).section('.', 0, 0));
    const QString path = QDir(folder).filePath(QLatin1String(p.name));
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(folder);
    QImage img(p.size, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = colour_at(x, y, p.size);
    }
    QImageWriter w(path, p.format);
    if (p.progressive)
        w.setProgressiveScanWrite(true);
    EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
    return path;
}

// The stored bitmap: a BMP at the photo's own size with its colours at a few points.
void expect_stored(const QString& bmp, const Photo& p)
{
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << bmp.toStdString();
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    f.close();
    const QImage stored(bmp, "BMP");
    ASSERT_EQ(stored.size(), p.size) << bmp.toStdString();
    for (const QPoint at : {QPoint(0, 0), QPoint(p.size.width() - 1, 0), QPoint(0, p.size.height() - 1),
                            QPoint(p.size.width() / 2, p.size.height() / 3),
                            QPoint(p.size.width() - 1, p.size.height() - 1)}) {
        const QRgb want = colour_at(at.x(), at.y(), p.size);
        const QRgb got = stored.pixel(at);
        EXPECT_NEAR(qRed(got), qRed(want), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(qGreen(got), qGreen(want), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(qBlue(got), qBlue(want), 6) << at.x() << "," << at.y();
    }
}

// The clipboard holding a picture file's bytes as another program offers them.
void put_bytes_on_clipboard(const QString& path, const char* mime)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto* data = new QMimeData;
    data->setData(QLatin1String(mime), f.readAll());
    QGuiApplication::clipboard()->setMimeData(data);
}

class HostilePhotos : public test::PandrelAssembled {
protected:
    void SetUp() override
    {
        test::PandrelAssembled::SetUp();
        const QString panel = copy_demo();
        ASSERT_FALSE(panel.isEmpty());
        ASSERT_TRUE(start({panel}));
        PandrelState& st = program->state();
        page_id = st.PROJEKT_Daten.StartPage;
        for (qint32 id = 1; id < 1000 && (!button_id || !slider_id); ++id) {
            if (const auto b = st.Dateien.read_button(id); !button_id && b && b->ID == id && b->PageID == page_id)
                button_id = id;
            if (const auto s = st.Dateien.read_slider(id); !slider_id && s && s->ID == id)
                slider_id = id;
        }
        for (qint32 id = 1; id < 1000 && !popup_id; ++id)
            if (const auto p = st.Dateien.read_page(id); p && p->ID == id && p->key().startsWith(QLatin1String("PP")))
                popup_id = id;
        ASSERT_GT(button_id, 0);
        ASSERT_GT(slider_id, 0);
        ASSERT_GT(popup_id, 0);
    }
    QString project_file(const QString& name) { return QDir(program->state().Pfad_Projekt.trimmed()).filePath(name); }

    // Answers the picture search opened by `button` with the one picture of `folder`.
    static void choose_through_search(QPushButton* button, const QString& folder)
    {
        bool searched = false;
        on_next_modal<Design_Picture_Search_Select>(
            [&](Design_Picture_Search_Select* s) {
                s->set_folder(folder);
                // Its first frame can be picked once the search has listed it.
                const bool picked = wait_until([&] {
                    s->pick(1);
                    return s->ok_button()->isEnabled();
                }, kDecodeWaitMs);
                EXPECT_TRUE(picked);
                if (picked)
                    s->ok_button()->click();
                else
                    s->close();
            },
            &searched);
        button->click();
        EXPECT_TRUE(searched);
    }

    // How a dialog's picture is given: the picture search's choice or the clipboard's bytes.
    enum class Source { Search, Clipboard };

    void in_page_dialog(qint32 id, const QString& photo, Source source)
    {
        bool shown = false;
        on_next_modal<Design_Page_Eigenschaften>(
            [&](Design_Page_Eigenschaften* d) {
                if (source == Source::Search) {
                    choose_through_search(d->BackgrdPicture(), QFileInfo(photo).path());
                } else {
                    put_bytes_on_clipboard(photo, photo.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg");
                    d->Clipb_copy()->setEnabled(true);
                    d->Clipb_copy()->click();
                }
                // A picture that never arrives fails the test; the dialog is closed so that it ends.
                const bool arrived = wait_until([d] { return !d->pictures_pending() && !d->preview_image().isNull(); }, kDecodeWaitMs);
                EXPECT_TRUE(arrived);
                arrived ? d->ok_button()->click() : void(d->close());
            },
            &shown);
        const QString key = program->state().Dateien.read_page(id)->key();
        program->properties().page_properties(key);
        EXPECT_TRUE(shown);
    }

    void in_button_dialog(int row, const QString& photo, Source source)
    {
        bool shown = false;
        on_next_modal<Design_Button_Eigenschaften>(
            [&](Design_Button_Eigenschaften* d) {
                if (source == Source::Search) {
                    choose_through_search(d->Button_Picture(row), QFileInfo(photo).path());
                } else {
                    put_bytes_on_clipboard(photo, photo.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg");
                    d->Clipb_copy(row)->setEnabled(true);
                    d->Clipb_copy(row)->click();
                }
                // A picture that never arrives fails the test; the dialog is closed so that it ends.
                const bool arrived = wait_until([&] { return !d->pictures_pending() && !d->preview_image(row).isNull(); }, kDecodeWaitMs);
                EXPECT_TRUE(arrived);
                arrived ? d->ok_button()->click() : void(d->close());
            },
            &shown);
        program->properties().button_properties(button_id);
        EXPECT_TRUE(shown);
    }

    void in_slider_dialog(int kind, const QString& photo)
    {
        bool shown = false;
        on_next_modal<Design_Leveler_Eigenschaften>(
            [&](Design_Leveler_Eigenschaften* d) {
                choose_through_search(d->Level_Picture(kind), QFileInfo(photo).path());
                // A picture that never arrives fails the test; the dialog is closed so that it ends.
                const bool arrived = wait_until([&] { return !d->pictures_pending() && !d->preview_image(kind).isNull(); }, kDecodeWaitMs);
                EXPECT_TRUE(arrived);
                arrived ? d->ok_button()->click() : void(d->close());
            },
            &shown);
        program->properties().slider_properties(slider_id);
        EXPECT_TRUE(shown);
    }

    qint32 page_id = 0;
    qint32 popup_id = 0;
    qint32 button_id = 0;
    qint32 slider_id = 0;
};

} // namespace

// Each photo through the page and popup dialogs, the button's two states and (chosen in the
// search) the slider's track and knob: the bitmap is stored at the photo's own size with its
// colours; the open page shows the page picture cut to the page. The picture search lists no PNG
// files, so a PNG comes in through the clipboard only. One entry a photo and a way it is given.
struct PhotoWay {
    int photo;
    bool search; // chosen in the picture search, else pasted as the clipboard's bytes
};

void PrintTo(const PhotoWay& w, std::ostream* os)
{
    *os << kPhotos[w.photo].name << (w.search ? " chosen in the search" : " from the clipboard");
}

std::vector<PhotoWay> photo_ways()
{
    std::vector<PhotoWay> out;
    for (int i = 0; i < int(std::size(kPhotos)); ++i) {
        if (QString::fromLatin1(kPhotos[i].format) != QLatin1String("png"))
            out.push_back({i, true});
        out.push_back({i, false});
    }
    return out;
}

class HostilePhotosTable : public HostilePhotos, public ::testing::WithParamInterface<PhotoWay> {};

TEST_P(HostilePhotosTable, EveryDialogStoresAPhotoAsABitmapAtItsOwnSize)
{
    const Photo& p = kPhotos[GetParam().photo];
    const Source source = GetParam().search ? Source::Search : Source::Clipboard;
    const QString photo = photo_file(p);
    if (source == Source::Search)
        ASSERT_FALSE(picture_files(QFileInfo(photo).path()).isEmpty()) << "the search lists it";
    RVPForm* page = program->pages().Seite_im_Editor_oeffnen(page_id);
    ASSERT_NE(page, nullptr);
    for (const qint32 id : {page_id, popup_id}) {
        const QString bmp = project_file(QStringLiteral("P_%1.BMP").arg(id));
        QFile::remove(bmp);
        in_page_dialog(id, photo, source);
        expect_stored(bmp, p);
    }
    EXPECT_TRUE(wait_until([&] { return page->background_size() == p.size && !page->background().isNull(); }, kDecodeWaitMs));
    EXPECT_EQ(page->background().size(), page->page().page_size()); // cut to the page
    for (int row : {0, 1}) {
        const QString bmp = project_file(button_picture(button_id, row));
        QFile::remove(bmp);
        in_button_dialog(row, photo, source);
        expect_stored(bmp, p);
    }
    if (source != Source::Search)
        return;
    for (int kind : {0, 1}) {
        const QString bmp = project_file(kind == 0 ? track_picture(slider_id) : knob_picture(slider_id));
        QFile::remove(bmp);
        in_slider_dialog(kind, photo);
        expect_stored(bmp, p);
    }
}

INSTANTIATE_TEST_SUITE_P(HostilePhotos, HostilePhotosTable, ::testing::ValuesIn(photo_ways()),
                         [](const ::testing::TestParamInfo<PhotoWay>& info) {
                             QString name = QString::fromLatin1(kPhotos[info.param.photo].name);
                             name.replace(QLatin1Char('.'), QLatin1Char('_'));
                             return name.toStdString() + (info.param.search ? "_search" : "_clipboard");
                         });

// A file that is no picture, chosen in each dialog: ok names it and says why; nothing is stored.
TEST_F(HostilePhotos, ARefusedPictureIsNamedWithWhyInEveryDialog)
{
    QTemporaryDir dir;
    const QString broken = QDir(dir.path()).filePath(QStringLiteral("kaputt.jpg"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xD8\xFF\xE0 not a picture", 20));
    }
    auto responder = std::make_shared<ScriptedResponder>();
    PromptService::install_responder(responder);
    const auto run = [&](const std::function<void()>& dialog, const QString& target) {
        QFile::remove(target);
        const qsizetype before = responder->seen().size();
        responder->expect_message(QStringLiteral("kaputt.jpg"));
        dialog();
        ASSERT_EQ(responder->seen().size(), before + 1);
        const QString text = responder->seen().last().text;
        EXPECT_TRUE(text.contains(QLatin1String("kaputt.jpg"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("nicht lesbar")) || text.contains(QLatin1String("kein lesbares Bild")))
            << text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    };
    const auto choose_broken = [&](QPushButton* b) {
        bool searched = false;
        on_next_modal<Design_Picture_Search_Select>(
            [&](Design_Picture_Search_Select* s) {
                s->set_folder(dir.path());
                for (int i = 1; i <= s->files().size(); ++i)
                    if (s->thumbnail_path(i).endsWith(QLatin1String("kaputt.jpg")))
                        s->pick(i);
                s->ok_button()->click();
            },
            &searched);
        b->click();
        EXPECT_TRUE(searched);
    };
    run(
        [&] {
            on_next_modal<Design_Page_Eigenschaften>([&](Design_Page_Eigenschaften* d) {
                choose_broken(d->BackgrdPicture());
                // A picture that never arrives fails the test; the dialog is closed so that it ends.
                const bool arrived = wait_until([d] { return !d->pictures_pending(); }, kDecodeWaitMs);
                EXPECT_TRUE(arrived);
                arrived ? d->ok_button()->click() : void(d->close());
            });
            program->properties().page_properties(program->state().Dateien.read_page(page_id)->key());
        },
        project_file(QStringLiteral("P_%1.BMP").arg(page_id)));
    for (int row : {0, 1})
        run(
            [&] {
                on_next_modal<Design_Button_Eigenschaften>([&](Design_Button_Eigenschaften* d) {
                    choose_broken(d->Button_Picture(row));
                    // A picture that never arrives fails the test; the dialog is closed so that it ends.
                    const bool arrived = wait_until([d] { return !d->pictures_pending(); }, kDecodeWaitMs);
                    EXPECT_TRUE(arrived);
                    arrived ? d->ok_button()->click() : void(d->close());
                });
                program->properties().button_properties(button_id);
            },
            project_file(button_picture(button_id, row)));
    for (int kind : {0, 1})
        run(
            [&] {
                on_next_modal<Design_Leveler_Eigenschaften>([&](Design_Leveler_Eigenschaften* d) {
                    choose_broken(d->Level_Picture(kind));
                    // A picture that never arrives fails the test; the dialog is closed so that it ends.
                    const bool arrived = wait_until([d] { return !d->pictures_pending(); }, kDecodeWaitMs);
                    EXPECT_TRUE(arrived);
                    arrived ? d->ok_button()->click() : void(d->close());
                });
                program->properties().slider_properties(slider_id);
            },
            project_file(kind == 0 ? track_picture(slider_id) : knob_picture(slider_id)));
    EXPECT_TRUE(responder->all_used()) << responder->unused().toStdString();
    PromptService::install_responder(std::make_shared<FailingResponder>());
}
