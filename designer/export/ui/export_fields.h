#pragma once
#include <QObject>
#include <QSize>

class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace kvl {

class TextRegistry;

// The size and ratio fields both export windows share: the source size (labels), the new size
// (digits, at most 5) and the two ratios. Leaving the horizontal field sets both ratios (the
// aspect stays) and shows the derived height; leaving the vertical one sets ratio V only.
class SizeRatioFields : public QObject {
    Q_OBJECT
public:
    // `html`: the HTML export's labels ("Startseite =" twice) instead of the copy's.
    SizeRatioFields(QWidget* parent, QGridLayout* grid, int row, TextRegistry& texts, bool html);

    void set_source(QSize pixels);
    QSize source() const { return source_; }
    double ratio_h() const { return ratio_h_; }
    double ratio_v() const { return ratio_v_; }
    // What leaving the fields does.
    void leave_h();
    void leave_v();
    // The leave step of the size field that has the focus (a field still being edited counts
    // when the run starts); nothing when neither has it.
    void leave_focused();
    void set_enabled(bool on);
    // The size field whose size is below 1 pixel (every element would be written 0 x 0), or
    // none; `name` gets the field's name as its labels show it.
    QLineEdit* empty_size_field(QString* name) const;

    QLineEdit* new_H_Pixel() const { return new_h_; }
    QLineEdit* new_V_Pixel() const { return new_v_; }
    QLabel* Ratio_H() const { return ratio_h_label_; }
    QLabel* Ratio_V() const { return ratio_v_label_; }
    QLabel* org_H_Pixel() const { return org_h_; }
    QLabel* org_V_Pixel() const { return org_v_; }

private:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void show_ratios();

    QSize source_;
    double ratio_h_ = 1, ratio_v_ = 1;
    QLabel* org_h_ = nullptr;
    QLabel* org_v_ = nullptr;
    QLineEdit* new_h_ = nullptr;
    QLineEdit* new_v_ = nullptr;
    QLabel* ratio_h_label_ = nullptr;
    QLabel* ratio_v_label_ = nullptr;
    QLabel* new_label_ = nullptr;
    QLabel* h_label_ = nullptr;
    QLabel* v_label_ = nullptr;
};

// The project fields (name, device number, server address and port) with their input rules.
struct ProjectFields {
    QLineEdit* Project_Name = nullptr;
    QLineEdit* System_No = nullptr;
    QLineEdit* Server_IP = nullptr;
    QLineEdit* Server_Port = nullptr;
};
// Rules of the fields: name at most 60 characters; device number digits, above 32000 "32000",
// below 1 "225"; address the IP rule; port digits, outside 1..32000 "8010".
void install_project_rules(const ProjectFields& f);
// The IP rule on a field (at most 15 characters).
void install_ip_rule(QLineEdit* edit);

// The export progress bar: percentage text over a blue fill.
QProgressBar* make_export_bar(QWidget* parent);

// Enter in each field moves the focus to the next one of the chain.
void chain_enter(const QList<QWidget*>& chain);

} // namespace kvl
