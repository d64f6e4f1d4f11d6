#pragma once
#include "virtual_server/command_interpreter.h"
#include "virtual_server/protocol_list.h"
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kvl {

// KVL_Filter_form "Protocol recording filter": the device filter of the protocol list.
class FilterWindow : public QWidget {
    Q_OBJECT
public:
    explicit FilterWindow(ProtocolList& protocol, QWidget* parent = nullptr);

    // The project list that "Reset" rebuilds List1 from (List1 itself is left as it is).
    void set_project(const QList<ServerProjectSystem>& systems) { project_ = systems; }
    // "Add": false (and "Duplicate" shown) when the number is already in List1.
    bool add_manual_device();
    void add_selected_to_right(); // picture button
    void delete_selected();       // "Delete selected"
    void delete_all();            // "Delete all"
    void reset();                 // "Reset"

    QCheckBox* active_check() const { return active_; }
    QListWidget* list1() const { return list1_; }
    QListWidget* list2() const { return list2_; }
    QLineEdit* number_box() const { return number_; }
    QLineEdit* name_box() const { return name_; }
    QRadioButton* option_out() const { return out_; }
    QRadioButton* option_in() const { return in_; }
    QLabel* mode_label() const { return mode_label_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void sync_devices();
    void apply_mode();

    ProtocolList& protocol_;
    QList<ServerProjectSystem> project_;
    QCheckBox* active_ = nullptr;
    QFrame* frame_ = nullptr;
    QLabel* no_filter_ = nullptr;
    QListWidget* list1_ = nullptr;
    QListWidget* list2_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QRadioButton* out_ = nullptr;
    QRadioButton* in_ = nullptr;
    QLabel* mode_label_ = nullptr;
};

} // namespace kvl
