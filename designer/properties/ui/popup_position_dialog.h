#pragma once
#include <QDialog>
#include <QImage>
#include <QRectF>
#include <array>

#include "common/ui/text_registry.h"
#include "designer/core/panel_records.h"
#include "designer/properties/page_properties.h"
#include "designer/properties/popup_geometry.h"
#include "designer/properties/ui/property_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvl {

class ElementPainter;

// A picture of the positioning dialog: the background preview (its picture stretched to its
// size) or the popup preview (its back colour, the picture at its own size from the top left).
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Stretched,
                      TopLeft };
    PreviewPane(Mode mode, QWidget* parent);
    void set_picture(const QImage& picture, const QColor& back = Qt::white);
    const QImage& picture() const { return picture_; }

Q_SIGNALS:
    void pressed(const QPointF& pos);
    void moved(const QPointF& pos);
    void released();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Mode mode_;
    QImage picture_;
    QColor back_ = Qt::white;
};

// "Popup-Positionierung / Anpassung": places and sizes a popup over a standard page that serves
// as background. The popup is dragged, pulled by eight handles, moved (Ctrl) or resized (Shift)
// with the arrow keys, typed in pixels, centred, or takes the place and size of another popup
// ("Popup-Daten von"). Ok writes left, top, width and height into the popup's record and
// resizes its open editor windows; "Abbrechen" and the close box write nothing.
class Design_Popup_Position : public QDialog {
    Q_OBJECT
public:
    // `popup_key` is IDDatSatz_Str: "PP" and the popup's ID.
    Design_Popup_Position(PropertyContext& context, const QString& popup_key, QWidget* parent = nullptr);
    ~Design_Popup_Position() override;

    QLabel* DatSatzNo() const { return key_label_; }
    QLabel* PopupName_Label() const { return name_label_; }
    QComboBox* Backgrd_Page() const { return background_list_; }
    QComboBox* Popup_List() const { return popup_list_; }
    QLineEdit* Pos_Left_txt() const { return fields_[0]; }
    QLineEdit* Pos_Top_txt() const { return fields_[1]; }
    QLineEdit* Pos_Width_txt() const { return fields_[2]; }
    QLineEdit* Pos_Height_txt() const { return fields_[3]; }
    QPushButton* Horz_zentrieren() const { return centre_x_; }
    QPushButton* Vert_zentrieren() const { return centre_y_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* cancel_button() const { return cancel_; }
    PreviewPane* Backgrd_Page_Pic() const { return background_; }
    PreviewPane* Popup_Page_Pic() const { return popup_; }
    QWidget* SelectBox(Handle h) const { return handles_[size_t(h)]; }

    int Vorschau_Faktor() const { return factor_; }
    int Raster_Schritt() const { return step_; }
    // Grenze_Links, Grenze_Rechts, Grenze_Oben, Grenze_Unten.
    Edges bounds() const { return bounds_; }
    // The previews' rectangles in twips of the dialog.
    QRectF background_rect() const { return background_rect_; }
    QRectF popup_rect() const { return popup_rect_; }
    bool handles_shown() const { return selected_; } // Auswahl_aktiv

    // What the mouse and the keys do, for the widgets' events and for tests.
    void press_popup(const QPointF& twips); // inside the popup preview
    void drag_popup(const QPointF& twips);
    void release_popup();
    void press_handle(Handle h);
    void pull_handle(Handle h, int dx, int dy); // one move, pixels inside the handle
    void release_handle(Handle h);
    // Ctrl and/or Shift with an arrow key.
    void arrow_key(Arrow key, bool ctrl, bool shift);
    void EDIT_RemoveSelectBoxes(); // hides the handles
    void centre_horizontally();
    void centre_vertically();
    void ok_clicked();

    // Popup_Paint_Controls.
    void Popup_Paint_Controls();

public Q_SLOTS:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void Sprachtexte_setzen() { texts_.apply(); }
    void load();
    void background_changed(int index);
    void popup_data_changed(int index);
    void fields_changed();
    void fields_from_preview();
    void place_popup();
    void place_handles();
    void Popup_SelectBoxes_setzen();
    void set_edges(const Edges& e);
    void compute_bounds();
    bool key_preview(QKeyEvent* e);

    PropertyContext& ctx_;
    TextRegistry texts_;
    QString key_;
    qint32 id_ = 0;
    SEITE_Typ popup_record_;
    int tpp_x_ = 15;
    int tpp_y_ = 15;
    int factor_ = 1;
    int step_ = 1;
    Edges bounds_;
    QRectF background_rect_;
    QRectF popup_rect_;
    bool selected_ = false; // Auswahl_aktiv
    bool dragging_ = false; // Verschieben_aktiv
    bool resizing_ = false; // Groesse_aendern_aktiv
    bool syncing_ = false;  // fields written from the preview
    QPointF start_;         // Start_X, Start_Y
    QList<PageEntry> backgrounds_;
    QList<PageEntry> popups_;
    std::unique_ptr<ElementPainter> painter_;

    QLabel* key_label_ = nullptr;
    QLabel* name_label_ = nullptr;
    QComboBox* background_list_ = nullptr;
    QComboBox* popup_list_ = nullptr;
    std::array<QLineEdit*, 4> fields_{};
    QPushButton* centre_x_ = nullptr;
    QPushButton* centre_y_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QWidget* canvas_ = nullptr;
    PreviewPane* background_ = nullptr;
    PreviewPane* popup_ = nullptr;
    std::array<QWidget*, kHandles> handles_{};
};

} // namespace kvl
