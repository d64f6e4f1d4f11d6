#pragma once
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>
#include <vector>

#include "designer/core/editor_page.h"
#include "designer/core/element_pictures.h"
#include "designer/core/ui/element_picture_widget.h"

namespace kvl {

class PagePictures;
class ProgramPictures;

// Where a page window keeps its page picture: the image as decoded, the picture's own size, the
// part of it the image covers, and the widget that paints it.
struct PageBackground {
    QImage& image;
    QSize& own;
    QSize& covers;
    QWidget* surface;
};

// What a page window puts the pictures of its elements on.
struct ElementPictureViews {
    // The view that shows a key's picture; null for none.
    std::function<ElementPictureWidget*(int key)> view;
    // What a key shows when its picture could not be decoded again: its template's picture.
    std::function<QImage(int key)> template_picture;
};

// Makes the pictures of a page window in `pictures`, counted in `program`. Keys: the page
// picture below 0, an element's body 2i, its knob 2i + 1. A decoded picture goes on the
// background or on its view; a picture given back comes off it; `background_decoded` runs after
// the page picture arrived. The pictures follow whether the window is shown (from not shown).
// The window resets `pictures` before its views and its background go.
void hook_up_page_pictures(QWidget* window, std::unique_ptr<PagePictures>& pictures, ProgramPictures& program,
                           PageBackground background, ElementPictureViews elements,
                           std::function<void()> background_decoded = {});

// The view of a picture key among a window's element views (each with a `body` and a `knob`);
// null for the page picture and for keys past the views.
template <class View>
ElementPictureWidget* element_view_of(const std::vector<View>& views, int key)
{
    if (key < 0 || key / 2 >= int(views.size()))
        return nullptr;
    const View& v = views[size_t(key / 2)];
    return key % 2 == 0 ? static_cast<ElementPictureWidget*>(v.body) : v.knob;
}

// The template an element of `kind` shows without a picture (a slider's knob or its track).
DefaultPicture template_of(ElementKind kind, bool knob);

// The template's picture of a picture key among a window's elements (each with a `kind`).
template <class Elements>
QImage element_template_of(const Elements& elements, int key)
{
    return default_picture(template_of(elements.at(key / 2).kind, key % 2 == 1));
}

} // namespace kvl
