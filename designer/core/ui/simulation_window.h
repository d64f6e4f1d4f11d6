#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

#include "designer/core/editor_page.h"
#include "designer/core/element_operating.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_records.h"

class QLabel;

namespace kvl {

class ElementPictureWidget;
class PanelSimulation;

namespace simulation_window_detail {
class Surface;
class ElementView;
} // namespace simulation_window_detail

inline const QString kSimulationWindowTag = QStringLiteral("RVPForm2");

// The simulation window: one page or popup run as the panel, a top-level window with the Tag
// "RVPForm2" and the page key in its hidden label "DatSatzNo". Its elements are operated with
// the mouse; the simulation (PanelSimulation) opens, fills, places and closes it.
class RVPForm2 : public QWidget, public OperatedWindow {
    Q_OBJECT
public:
    // A bound popup passes its standard page as owner: it stays above it and goes with it.
    RVPForm2(PanelSimulation& sim, QWidget* owner = nullptr);
    ~RVPForm2() override;

    // Caption, frame, size, back colour and key of the page.
    void set_page(const SEITE_Typ& page);
    void set_background(const QImage& picture);
    // Adds an element (pictures: null keeps the template's) in front (z 0) or behind (z 1);
    // a knob lies in front of its track. Returns its place in control order.
    int add_element(const EditorElement& e, const QImage& picture, const QImage& knob_picture, qint16 z_order);
    // Opening: the page picture and the elements' pictures (paths in the project folder) share
    // the page's budget (see PagePictures); then pictures().finish().
    void want_background(const QString& path);
    void want_picture(int i, bool knob, const QString& path);
    PagePictures& pictures() { return *pictures_; }
    const PagePictures& pictures() const { return *pictures_; }
    const QImage& background() const { return background_; }
    QSize background_size() const { return background_own_; }
    QSize background_covers() const { return background_covers_; }

    QString page_key() const { return key_; }
    qint32 page_id() const { return page_id_of_key(key_); }
    bool is_popup() const { return key_.startsWith(QLatin1String("PP")); }
    bool is_standard_page() const { return key_.startsWith(QLatin1String("PA")); }
    // Closed and about to go (the simulation's lookups skip it).
    bool closing() const { return closing_; }
    const EditorPage& page() const { return model_; }
    QColor back_color() const { return back_; }
    PanelSimulation& simulation() const { return sim_; }

    // --- OperatedWindow ---
    EditorPage& elements() override { return model_; }
    void show_picture(int i, const QImage& picture) override;
    void show_project_picture(int i, const QString& path) override;
    void show_knob(int i, const QRectF& twips) override;
    void SET_POPUP_Timer_reset() override;

    // --- parts for tests ---
    QWidget* surface() const;
    QWidget* element_widget(int i) const;
    QWidget* knob_widget(int i) const;
    QImage shown_picture(int i) const;
    QLabel* DatSatzNo() const { return key_label_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend class simulation_window_detail::Surface;
    friend class simulation_window_detail::ElementView;

    struct View {
        simulation_window_detail::ElementView* body = nullptr;
        simulation_window_detail::ElementView* knob = nullptr;
    };
    void place(int i);
    void element_press(int i, bool knob, QMouseEvent* e);
    void element_move(int i, bool knob, QMouseEvent* e);
    void element_release(int i, bool knob, QMouseEvent* e);
    void surface_release(QMouseEvent* e);

    PanelSimulation& sim_;
    EditorPage model_;
    simulation_window_detail::Surface* surface_ = nullptr;
    QLabel* key_label_ = nullptr;
    std::vector<View> views_;
    QString key_;
    QColor back_{0xE7, 0xE7, 0xE7};
    QImage background_;
    QSize background_own_;
    QSize background_covers_;
    // The view that shows the picture of a key of pictures_ (none for the page picture).
    ElementPictureWidget* picture_view(int key) const;
    std::unique_ptr<PagePictures> pictures_;
    bool closing_ = false;
};

} // namespace kvl
