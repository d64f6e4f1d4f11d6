#pragma once
#include "studio/events/ui/name_list_form.h"

#include <array>

namespace kvl {

// The names of a system's variables ("System-Variablen"), kept in "<dev>_VARI.DAT" of the
// project folder; the system is Makro_System_Nr of the context, the number of variables the
// caption of VariableCount, set by the caller before the window is shown.
class KVL_Studio_VariableName : public NameListForm {
    Q_OBJECT
public:
    static constexpr int kNameChars = 60;
    // The variable each jump button selects (Step_100(0..10)).
    static constexpr std::array<int, 11> kJumps{1, 100, 200, 300, 400, 500, 50, 150, 250, 350, 450};

    explicit KVL_Studio_VariableName(EventsContext& ctx, QWidget* parent = nullptr);

    void set_VariableCount(const QString& count);
    QString VariableCount() const;

    // Vari_File_Open: the file dialog, then VARI_Datei_laden.
    void import_file();
    // Takes the names of another file when it holds as many records as the system has
    // variables; otherwise " Variablen-Datei fehlerhaft !!" and the list stays.
    bool VARI_Datei_laden(const QString& path);
    void VARIABLEN_Daten_drucken();
    // Step_100(i): selects the variable kJumps[i] when the list is long enough.
    void jump(int i);

    // The system's file.
    QString names_file() const;
    QLabel* akt_ListNo_Label() const { return list_no_; }
    QPushButton* jump_button(int i) const { return jumps_.at(size_t(i)); }
    QPushButton* import_button() const { return import_; }

protected:
    void fill() override;
    QString accepted_text(const QString& typed) const override;
    void entry_selected(int index) override;
    void ok_clicked() override;
    void print_names() override { VARIABLEN_Daten_drucken(); }

private:
    int variable_count() const;

    QLabel* count_ = nullptr;
    QLabel* list_no_ = nullptr;
    std::array<QPushButton*, 11> jumps_{};
    QPushButton* import_ = nullptr;
};

} // namespace kvl
