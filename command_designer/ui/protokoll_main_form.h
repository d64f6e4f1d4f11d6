/*
 * Turns the controls of a Qt dialog into one line of command text. The builders read the controls
 * through a CommandFields snapshot, and the line is rebuilt either by timer ticks or by a direct
 * call. Two rows of state, main and nested, run side by side, so that IF_THEN and WAIT can carry
 * another command inside them. The frames of the command kinds are kept in one table keyed by
 * kind. The public accessors hand out the live widgets and not copies, so a change made through
 * them changes the dialog itself.
 */
#pragma once
#include "command_designer/caller_protocol.h"
#include "command_designer/command_builder.h"
#include "command_designer/value_filters.h"
#include "common/ui/text_registry.h"
#include "studio/core/project_file.h"

#include <QDialog>
#include <QHash>
#include <array>
#include <functional>
#include <vector>

// Forward declarations suffice because the widgets appear here as pointers only. A source file
// that calls a member of one of them must include its Qt header itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
class QVBoxLayout;
class QFrame;

namespace kvl {

// The command-syntax designer: builds one line of the device command language.
// Callers set the Protok_ members, call exec() and read Protok_Syntax_Rueckgabe; the dialog hides
// itself on close and keeps its state until the caller deletes it.
class Protokoll_Main_Form : public QDialog {
    Q_OBJECT
public:
    // Where the system lists come from: the project's systems (index 1..n, read at load) and the
    // device catalogue file.
    struct Sources {
        // Returns the list by value, so the dialog works on its own copy. Calling an empty
        // std::function throws std::bad_function_call, so a caller has to supply a callable even
        // when the list is empty.
        std::function<std::vector<SYS_Datensatz>()> systems;
        QString catalogue_file;
    };

    // A null sender is a legal argument, being the default. If a parent is given, Qt deletes the
    // dialog along with it, so a dialog on the stack must go out of scope before its parent does.
    explicit Protokoll_Main_Form(Sources sources, CommandSender* sender = nullptr, QWidget* parent = nullptr);
    ~Protokoll_Main_Form() override;

    // Caller protocol.
    QString Protok_Projekt_LW_Path;
    QString Protok_Rueckwaerts_Aufloesung;
    qint32 Protok_Max_Zeichen_Laenge = 230;
    // Sixteen bits signed: a device number above 32767 does not fit and changes its value on
    // assignment.
    qint16 Protok_Projekt_DevNr = 0;
    QString Protok_Syntax_Rueckgabe;

    // False from construction until loading has set the flag, so a dialog that merely exists does
    // not count as loaded.
    bool is_loaded() const { return loaded_; }
    // One tick of the rebuild timer (skipped while the line box has the focus).
    void Syntax_Timer_tick();
    // Rebuilds the line now, whatever has the focus.
    void Kommando_Syntax_erstellen();
    // The dialog's fields as the builders read them.
    CommandFields collect_fields() const;
    // Gives the main kind only. The kinds nested under IF_THEN and WAIT are held in their own
    // members and are not reported here.
    QString Kommandoart() const { return kommandoart_; }
    // Row must be 0 or 1. The index is not checked, and the cast turns -1 into the largest size_t
    // value, which reads far outside the array instead of failing cleanly.
    QString System_Praefix(int row) const { return praefix_[size_t(row)]; }
    // Stopping the timer through this pointer lets a test call Syntax_Timer_tick() by hand, with
    // no dependence on elapsed time.
    QTimer* syntax_timer() const { return timer_; }

    // Controls by their names (tests); i is the control's index.
    QWidget* Form_Top() const { return form_top_; }
    QWidget* Sub_Area() const { return sub_area_; }
    QWidget* SubSystem_Select() const { return subsystem_select_; }
    QFrame* LEER_FRAME() const { return leer_frame_; }
    // The frame of a command kind ("PORT_OUT", "MACRO", ...).
    QWidget* kind_frame(const QString& key) const { return kind_frames_.value(key); }
    // Like the other accessors that take an index, this one does not check it: valid values are 0
    // up to the size of the array behind it less one, here 0 and 1.
    QComboBox* System_Auswahl(int i) const { return system_auswahl_[size_t(i)]; }
    QComboBox* Kommando_Auswahl() const { return kommando_auswahl_; }
    QComboBox* IF_THEN_Kommando_Auswahl() const { return if_then_auswahl_; }
    QComboBox* WAIT_Kommando_Auswahl() const { return wait_auswahl_; }
    QLineEdit* Kommando_Syntax() const { return kommando_syntax_; }
    QPushButton* Kommando_Uebergabe() const { return ok_; }
    QPushButton* Kommando_Uebergabe_addieren() const { return append_; }
    QPushButton* Abbrechen() const { return cancel_; }
    QPushButton* Copy_Clipboard() const { return copy_; }
    QPushButton* Send_Command() const { return send_; }

    QComboBox* PORT_LIST(int i) const { return port_list_[size_t(i)]; }
    QLabel* PORT_OUT_Hersteller(int i) const { return hersteller_[size_t(i)]; }
    QLabel* PORT_OUT_Typbez(int i) const { return typbez_[size_t(i)]; }
    QComboBox* COMMAND_MODE() const { return command_mode_; }
    QGroupBox* Func_Nr_Frame() const { return func_nr_frame_; }
    QListWidget* PORT_FUNC_NAMES() const { return port_func_names_; }
    QLineEdit* FUNCTION_NO() const { return function_no_; }
    QCheckBox* PORT_FuncNr_VV() const { return port_funcnr_vv_; }
    QGroupBox* Func_Value_Frame() const { return func_value_frame_; }
    QLineEdit* EIB_DATA_Value() const { return eib_data_value_; }
    QComboBox* VARIABL_NO(int i) const { return variabl_no_[size_t(i)]; }
    QComboBox* IF_VAR_Nr(int i) const { return if_var_nr_[size_t(i)]; }
    QComboBox* VAL_gr_kl_gl(int i) const { return val_gr_kl_gl_[size_t(i)]; }
    QListWidget* MACRO_NAMES_LIST() const { return macro_names_; }
    QLineEdit* MACRO_NR() const { return macro_nr_; }
    QListWidget* EMAIL_NAMES_LIST() const { return email_names_; }
    QLineEdit* EMAIL_NR() const { return email_nr_; }

    QComboBox* IF_SELECT() const { return if_select_; }
    QWidget* IF_VAR_Frame(int i) const { return if_var_frame_[size_t(i)]; }
    QCheckBox* IF_Var_VAL_VV() const { return if_var_val_vv_; }
    QLineEdit* IF_VAR_Value() const { return if_var_value_; }
    QLineEdit* IF_CLOCK_Hours() const { return if_clock_hours_; }
    QLineEdit* IF_CLOCK_Minutes() const { return if_clock_minutes_; }
    QCheckBox* INSERT_WAIT_in_IF_THEN() const { return insert_wait_in_if_; }
    QLineEdit* WAIT_Time() const { return wait_time_; }
    QLabel* WAIT_TimeINsec() const { return wait_sec_; }
    QLabel* WAIT_TimeINmin() const { return wait_min_; }
    QCheckBox* INSERT_IF_THEN_in_WAIT() const { return insert_if_in_wait_; }
    QLineEdit* VARVALUE() const { return varvalue_; }
    QComboBox* TIMER_COMMAND() const { return timer_command_; }
    QLineEdit* TIMER_Hours() const { return timer_hours_; }
    QComboBox* HOURMETER_COMMAND() const { return hourmeter_command_; }
    QLineEdit* CLOCK_Hour_Val() const { return clock_hour_; }
    QLineEdit* CLOCK_Minute_Val() const { return clock_minute_; }
    QLineEdit* DATE_Day() const { return date_day_; }
    QLineEdit* DATE_Month() const { return date_month_; }
    QLineEdit* TPAN_DevNr() const { return tpan_devnr_; }
    QPushButton* TPAN_an_alle() const { return tpan_an_alle_; }
    QComboBox* TPANEL_COMMAND() const { return tpanel_command_; }
    // The indexed panel accessors have different ranges: 0..6 for value frames and page numbers,
    // 0..11 for page options, 0..5 for variable numbers and sendCom_DEV_Nr. Index 6 is therefore
    // valid for TPAN_PageNum but out of range for TPAN_VAR_NO.
    QWidget* TPAN_PPL_VALUE_Frame(int i) const { return tpan_value_frame_[size_t(i)]; }
    QRadioButton* TPAN_Opt_PAGE(int i) const { return tpan_opt_page_[size_t(i)]; }
    QLineEdit* TPAN_PageNum(int i) const { return tpan_page_num_[size_t(i)]; }
    QLineEdit* TPAN_VAR_NO(int i) const { return tpan_var_no_[size_t(i)]; }
    QLineEdit* sendCom_DEV_Nr(int i) const { return send_com_dev_nr_[size_t(i)]; }
    QComboBox* ADD_STR_COMMAND() const { return add_str_command_; }
    QLineEdit* ADD_STR_HexText() const { return add_str_hex_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Qt delivers a pending resize before a widget is first shown, so this can run ahead of
    // showEvent() and must not rely on anything prepared there.
    void resizeEvent(QResizeEvent* e) override;
    // Sees events only of objects on which this dialog was installed as filter. Returning true
    // swallows the event, so whatever is not handled here has to go on to the base class.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Build helpers.
    QLabel* label(const QString& german, int text_no = 0, const QString& name = {});
    QLineEdit* field(const QString& name, FieldRule rule, const QString& design_text);
    QComboBox* combo(const QString& name);
    QGroupBox* frame(const QString& name, const QString& title, int text_no = 0);
    QCheckBox* check(const QString& name, const QString& german, int text_no);
    QRadioButton* radio(const QString& name, const QString& german, int text_no);
    void build_ui();
    void build_main_rows(QVBoxLayout* root);
    void build_sub_area(QVBoxLayout* root);
    void build_bottom_bar(QVBoxLayout* root);
    QWidget* build_port_out();
    QWidget* build_macro_email(bool macro);
    QWidget* build_if_then();
    QVBoxLayout* if_condition_frame(QVBoxLayout* l, int i);
    void build_if_value_conditions(QVBoxLayout* l);
    void build_if_counter_conditions(QVBoxLayout* l);
    QWidget* build_wait();
    QWidget* build_variable();
    QWidget* build_timer();
    QWidget* build_clock();
    QWidget* build_date();
    QWidget* build_tpanel();
    QWidget* build_hourmeter();
    QWidget* build_add_str();
    QWidget* port_labels(int i);
    QLineEdit* system_row(QHBoxLayout* row, int i, const QString& devnr_name);

    // Behaviour.
    void load();
    void activate();
    void Sprachtexte_setzen();
    void Intial_Protokoll();
    void fill_fixed_lists();
    void kind_switch(bool from_list);
    void sub_kind_switch(bool from_list);
    void place_frames();
    void system_chosen(int row);
    void PORT_OUTS_bestimmen(int row);
    void PORT_Func_Names_Listing(int list_index);
    void command_mode_chosen();
    void MACRO_Func_Names_Listing();
    void EMAIL_Func_Names_Listing();
    void VARIABLE_Names_Listing();
    void update_layout();
    void apply_field_rules();
    bool sub_row_in_force() const;
    int system_index(int row) const;
    void on_ok();
    void on_append();
    void on_cancel();
    void on_copy();
    void on_send();
    void line_too_long();

    // Held for the life of the dialog, so anything the systems callable captures by reference must
    // stay valid for as long as it can be called.
    Sources sources_;
    // A plain pointer that does not manage the sender's lifetime. Null is an ordinary state, so
    // code that sends has to test it first.
    CommandSender* sender_ = nullptr;
    bool loaded_ = false;
    bool syntax_focus_ = false;
    // Ticks arrive through the event loop of the dialog's own thread, so they need no locking and
    // do not interrupt a running handler. A handler that opens a nested event loop, such as a
    // modal message box, can still be overtaken by a tick.
    QTimer* timer_ = nullptr;
    std::vector<SYS_Datensatz> systems_;

    // The main kind and the two nested kinds are stored apart, so changing the nested command of
    // IF_THEN leaves the one chosen for WAIT as it was. They start equal, which gives each a
    // usable kind before the user picks one.
    QString kommandoart_ = QStringLiteral("PORT_OUT");
    QString if_then_kommandoart_ = QStringLiteral("PORT_OUT");
    QString wait_kommandoart_ = QStringLiteral("PORT_OUT");
    QString port_modus_;
    QString letzte_if_syntax_;
    QString letzte_wait_syntax_;
    // The same size as system_auswahl_, so one row number addresses both. The entries are empty
    // strings until they are filled.
    std::array<QString, 2> praefix_;
    int list_row_in_force_ = 0; // row whose files the macro, e-mail and variable lists show

    TextRegistry texts_;

    // Layout pieces.
    QWidget* form_top_ = nullptr;
    QWidget* main_place_ = nullptr;
    QVBoxLayout* main_place_layout_ = nullptr;
    QWidget* sub_area_ = nullptr;
    QWidget* sub_place_ = nullptr;
    // Adding a widget to a layout whose parent is another widget also reparents it, so moving a
    // frame between the main and the nested place takes it away from where it was.
    QVBoxLayout* sub_place_layout_ = nullptr;
    QWidget* subsystem_select_ = nullptr;
    QFrame* leer_frame_ = nullptr;
    // One frame for each key, and a widget can have only one parent, so a kind cannot appear in
    // the main and the nested place at once. Lookup uses value(), which returns null for an
    // unknown key and inserts nothing; callers must be ready for that null.
    QHash<QString, QWidget*> kind_frames_;

    // Controls.
    std::array<QComboBox*, 2> system_auswahl_{};
    QLineEdit* devnr_ = nullptr;
    QLineEdit* devnr_sub_ = nullptr;
    QComboBox* kommando_auswahl_ = nullptr;
    QComboBox* if_then_auswahl_ = nullptr;
    QComboBox* wait_auswahl_ = nullptr;
    QLineEdit* kommando_syntax_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* append_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* send_ = nullptr;

    // The empty braces set the pointers to null; without them they would hold indeterminate
    // values. This array and the next two have four entries each.
    std::array<QComboBox*, 4> port_list_{};
    std::array<QLabel*, 4> hersteller_{};
    std::array<QLabel*, 4> typbez_{};
    QComboBox* command_mode_ = nullptr;
    QGroupBox* func_nr_frame_ = nullptr;
    QListWidget* port_func_names_ = nullptr;
    QLineEdit* function_no_ = nullptr;
    QCheckBox* port_funcnr_vv_ = nullptr;
    QGroupBox* func_value_frame_ = nullptr;
    QLabel* eib_value_label_ = nullptr;
    QLineEdit* eib_data_value_ = nullptr;

    std::array<QComboBox*, 7> variabl_no_{};
    std::array<QComboBox*, 3> if_var_nr_{};
    std::array<QComboBox*, 6> val_gr_kl_gl_{};

    QListWidget* macro_names_ = nullptr;
    QLineEdit* macro_nr_ = nullptr;
    QListWidget* email_names_ = nullptr;
    QLineEdit* email_nr_ = nullptr;

    QComboBox* if_select_ = nullptr;
    std::array<QWidget*, 8> if_var_frame_{};
    QCheckBox* if_var_val_vv_ = nullptr;
    QLineEdit* if_var_value_ = nullptr;
    QLineEdit* if_date_year_ = nullptr;
    QLineEdit* if_date_month_ = nullptr;
    QLineEdit* if_date_day_ = nullptr;
    QComboBox* if_day_of_week_ = nullptr;
    QLineEdit* if_clock_hours_ = nullptr;
    QLineEdit* if_clock_minutes_ = nullptr;
    QLineEdit* if_hourmeter_value_ = nullptr;
    QLineEdit* if_timer_value_ = nullptr;
    QCheckBox* insert_wait_in_if_ = nullptr;

    QLineEdit* wait_time_ = nullptr;
    QLabel* wait_sec_ = nullptr;
    QLabel* wait_min_ = nullptr;
    QCheckBox* insert_if_in_wait_ = nullptr;

    // Radio buttons exclude one another only among those with the same parent widget, unless they
    // are put in a button group. Moving one of the two to another parent would allow both to be
    // checked.
    std::array<QRadioButton*, 2> var_val_action_{};
    QComboBox* var_command_ = nullptr;
    QComboBox* var_math_operation_ = nullptr;
    QLineEdit* varvalue_ = nullptr;

    QComboBox* timer_command_ = nullptr;
    QLineEdit* timer_hours_ = nullptr;
    // Collects widgets so that they can be handled as a group. The list does not own them:
    // clearing it deletes nothing, and a widget deleted elsewhere leaves a dangling pointer in it.
    QList<QWidget*> timer_hours_widgets_;
    QComboBox* hourmeter_command_ = nullptr;
    QLineEdit* hourmeter_hours_ = nullptr;
    QList<QWidget*> hourmeter_hours_widgets_;

    QLineEdit* clock_hour_ = nullptr;
    QLineEdit* clock_minute_ = nullptr;
    QLineEdit* date_day_ = nullptr;
    QLineEdit* date_month_ = nullptr;
    QLineEdit* date_year_ = nullptr;

    QLineEdit* tpan_devnr_ = nullptr;
    QPushButton* tpan_an_alle_ = nullptr;
    QComboBox* tpanel_command_ = nullptr;
    std::array<QWidget*, 7> tpan_value_frame_{};
    // Twelve buttons against seven value frames, so a button index cannot serve as a frame index:
    // button 7 exists, while frame 7 does not.
    std::array<QRadioButton*, 12> tpan_opt_page_{};
    std::array<QLineEdit*, 7> tpan_page_num_{};
    std::array<QLineEdit*, 6> tpan_var_no_{};
    QLineEdit* tpan_level_val_ = nullptr;
    std::array<QLineEdit*, 6> send_com_dev_nr_{};

    QComboBox* add_str_command_ = nullptr;
    QLineEdit* add_str_hex_ = nullptr;
    QList<QWidget*> add_str_hex_widgets_;
    // Kept apart from the hex text group, so that either set can be handled without touching the
    // other.
    QList<QWidget*> add_str_port_widgets_;
};

} // namespace kvl
