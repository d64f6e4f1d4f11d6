#pragma once
#include <QDialog>
#include <QImage>

#include "common/settings_records.h"
#include "common/ui/text_registry.h"
#include "designer/export/print_layout.h"

class QCheckBox;
class QComboBox;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;

namespace kvl {

struct PandrelState;
class ElementPainter;

// "Druck-Management": one standard page with chosen popups over it as a zoomable preview, a
// header and a description; copies picture or text and prints at millimetre scale.
class Design_Print_Management : public QDialog {
    Q_OBJECT
public:
    explicit Design_Print_Management(PandrelState& st, QWidget* parent = nullptr);
    ~Design_Print_Management() override;

    void Sprachtexte_setzen() { texts_.apply(); }

    // The window's routines.
    void PageRatio_berechnen(qint32 page_id);
    void Paint_empty_Page();
    void Paint_Mainpage_Controls();
    void Paint_Popuppages_Controls();
    void AutoText_erstellen();
    // Prints the page with these settings (the "Drucken" button asks for them first).
    bool Design_drucken(const Druck_Einstellungen& settings);
    void print_clicked();
    // Zoom: in, out, full size, fit.
    void Lupe_plus();
    void Lupe_minus();
    void Lupe_max();
    void Lupe_neutral();
    void copy_picture();
    void copy_text();
    // Chooses entry `index` of the page list (0 = "-ohne-").
    void choose_page(int index);
    // Ticks or unticks a popup by its name, as a click in the list does.
    void tick_popup(const QString& name, bool on);

    double PageRatio() const { return ratio_; }
    const PopupOrder& Popup_Reihenfolge() const { return order_; }
    const QImage& preview() const { return preview_; }
    QSizeF preview_twips() const { return {preview_w_, preview_h_}; }

    QComboBox* Backgrd_Page() const { return pages_box_; }
    QListWidget* Popup_List() const { return popup_list_; }
    QLineEdit* Print_HeaderText() const { return header_; }
    QLineEdit* max_Horz_Text() const { return max_h_; }
    QLineEdit* max_Vert_Text() const { return max_v_; }
    QCheckBox* AutoText_check() const { return auto_check_; }
    QPlainTextEdit* TextBox_DN() const { return text_; }
    QToolButton* Drucken() const { return print_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    QVBoxLayout* build_toolbar(); // the tool buttons, header, standard page and size
    QWidget* build_preview(QWidget* parent);    // popup list and picture stage
    QWidget* build_text_panel(QWidget* parent); // automatic text and its box
    void connect_controls();
    void load_pages();
    void repaint_all();
    void show_preview();
    QImage compose(double ratio, QSize size) const;
    qint32 chosen_page() const;
    void save_geometry();
    void popup_item_changed(QListWidgetItem* item);

    PandrelState& st_;
    TextRegistry texts_;
    std::unique_ptr<ElementPainter> painter_;
    PrintPages pages_;
    PopupOrder order_;
    double ratio_ = 0;
    double preview_w_ = 0, preview_h_ = 0; // twips
    QImage preview_;
    QImage main_page_; // the standard page as last painted
    bool painting_ = false;
    bool filling_ = false;
    bool repaint_pending_ = false;
    QPoint drag_start_;

    QToolButton* cancel_ = nullptr;
    QToolButton* print_ = nullptr;
    QToolButton* plus_ = nullptr;
    QToolButton* minus_ = nullptr;
    QToolButton* max_ = nullptr;
    QToolButton* neutral_ = nullptr;
    QToolButton* clip_pic_ = nullptr;
    QLineEdit* header_ = nullptr;
    QComboBox* pages_box_ = nullptr;
    QLineEdit* max_h_ = nullptr;
    QLineEdit* max_v_ = nullptr;
    QWidget* left_ = nullptr;
    QLabel* popup_label_ = nullptr;
    QListWidget* popup_list_ = nullptr;
    QWidget* bottom_ = nullptr;
    QCheckBox* auto_check_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QToolButton* clip_text_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* stage_ = nullptr;  // the grey area the preview lies on
    QLabel* picture_ = nullptr; // Print_PIC
    QTimer* form_sizer_ = nullptr;
};

} // namespace kvl
