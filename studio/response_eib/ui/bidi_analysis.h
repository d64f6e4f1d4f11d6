#pragma once
#include "common/ui/text_registry.h"
#include "studio/response_eib/rin_table.h"

#include <QList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace kvl {

// The three analysis levels of the response-table editor: level buttons, one level frame at a
// time, the seven kinds of analysis 3 and "weiter mit nächster Zeile". Holds the entry fields of
// one row apart from its name and command line; the table changes only by the editor's take-over.
class BidiAnalysis : public QWidget {
    Q_OBJECT
public:
    BidiAnalysis(TextRegistry& texts, QWidget* parent = nullptr);

    // The fields as typed (name and syntax left empty) and back.
    RinEntry entry() const;
    void set_entry(const RinEntry& e);

    // Analyse_reset: level buttons 2 and 3 hidden, no level shown, fields emptied.
    void Analyse_reset();
    // Shows level 1..3 and presses its button (the click of a level button).
    void show_level(int level);
    // The level whose frame shows; 0 when none.
    int shown_level() const;
    bool level_button_shown(int level) const;
    bool level_button_pressed(int level) const;

    // The selected kind of analysis 3 (0..6, kNoOption) and its sub-frame.
    int option3() const;
    void select_option(int code);
    int shown_subframe() const;

    QLineEdit* field(const RinField& f) const;
    // Writes a field as typing would (filters and colours apply).
    void set_field(const RinField& f, const QString& text);

    QCheckBox* option1() const { return option1_; }
    QCheckBox* option2() const { return option2_; }
    QCheckBox* option4() const { return option4_; }
    QPushButton* skip_button(int level) const { return level == 1 ? skip1_ : skip2_; }
    QRadioButton* option_button(int code) const { return options_[code]; }
    QToolButton* level_button(int level) const { return levels_[level - 1]; }
    QPushButton* picker_button(int k) const { return pickers_[k]; }
    // The picture beside "weiter mit nächster Zeile" (0 or 1), -1 while hidden.
    int option4_picture() const;
    // Entry controls whose focus hides the row buttons.
    QList<QWidget*> entry_controls() const;

Q_SIGNALS:
    void picker_requested(int button);
    void pos1_entered(); // Enter in the level-1 position
    void level_shown();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* build_level(int level);
    QWidget* build_level3();
    QWidget* build_subframe(int code);
    QLineEdit* hex_field(int max_digits, int picker);
    QLineEdit* number_field(qint64 max_on_leave, bool to_zero, bool decimal = false);
    void option1_toggled(bool on);
    void option2_toggled(bool on);
    void update_option4_picture();

    TextRegistry& texts_;
    QToolButton* levels_[3] = {};
    QStackedWidget* level_stack_ = nullptr;  // page 0: no level, 1..3 the levels
    QStackedWidget* option_stack_ = nullptr; // the seven sub-frames
    QLineEdit* first_ = nullptr;
    QLineEdit* pos1_ = nullptr;
    QCheckBox* option1_ = nullptr;
    QPushButton* skip1_ = nullptr;
    QLineEdit* second_ = nullptr;
    QLineEdit* pos2_ = nullptr;
    QCheckBox* option2_ = nullptr;
    QPushButton* skip2_ = nullptr;
    QButtonGroup* option_group_ = nullptr;
    QRadioButton* options_[kRinOptions] = {};
    QLineEdit* third_[5] = {};
    QLineEdit* val_pos_[9] = {};
    QLineEdit* val_no_[20] = {};
    QPushButton* pickers_[7] = {};
    QCheckBox* option4_ = nullptr;
    QLabel* option4_pic_ = nullptr;
    int option4_pic_index_ = 0;
    QList<QWidget*> entry_controls_;
};

} // namespace kvl
