/*
 * Connects the pictures of a page window with the places that show them. One callback puts a
 * decoded picture on the background or an element view, a second takes it off again when it is
 * given back, and a watcher on the window reports whether it is shown. template_of names the
 * picture an element falls back on.
 */
#include "designer/core/ui/page_window_pictures.h"

#include "designer/core/element_pictures.h"
#include "designer/core/ui/shown_watch.h"

namespace kvl {

void hook_up_page_pictures(QWidget* window, std::unique_ptr<PagePictures>& pictures, ProgramPictures& program,
                           PageBackground background, ElementPictureViews elements,
                           std::function<void()> background_decoded)
{
    // The lambdas copy `background`, but its members are references, so they still write into the
    // window's own fields.
    pictures = std::make_unique<PagePictures>(window, [background, elements, background_decoded](int key, const DecodedPicture& d) {
        if (key < 0) {
            background.image = d.image; // held as decoded: the budget counts it so
            background.own = d.own_size;
            background.covers = d.covers;
            background.surface->update();
            if (background_decoded)
                background_decoded();
        } else if (ElementPictureWidget* view = elements.view(key)) {
            if (d.image.isNull()) // none any more: the template's
                view->set_picture(elements.template_picture(key));
            else
                view->set_picture(d.image, d.own_size);
        }
    }, program);
    pictures->on_give_back([background, elements](int key, QSize own) {
        // Only the image goes; the own size and covered part stay known until the next decode.
        if (key < 0) {
            background.image = QImage();
            background.surface->update();
        } else if (ElementPictureWidget* view = elements.view(key)) {
            view->set_picture(QImage(), own);
        }
    });
    pictures->set_shown(false);
    // Captures the unique_ptr by reference rather than the object, so a change of visibility after
    // the window has reset it finds null and does nothing.
    new ShownWatch(window, [&pictures](bool shown) {
        if (pictures)
            pictures->set_shown(shown);
    });
}

DefaultPicture template_of(ElementKind kind, bool knob)
{
    switch (kind) {
    case ElementKind::Button: return DefaultPicture::Button;
    case ElementKind::HorizontalSlider: return knob ? DefaultPicture::HorizontalKnob : DefaultPicture::HorizontalTrack;
    case ElementKind::VerticalSlider: return knob ? DefaultPicture::VerticalKnob : DefaultPicture::VerticalTrack;
    }
    return DefaultPicture::Button;
}

} // namespace kvl
