#pragma once
#include <QDialog>

#include "common/ui/text_registry.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace kvl {

// "IR_Importierung": browses the AMX and the Crestron import folder and previews a file's
// header. OK (or a double click on a file) hands the chosen path over in IR_Importdatei;
// "Abbrechen", Escape and the close box leave it empty.
class IR_Importierung : public QDialog {
    Q_OBJECT
public:
    // `options` is IRC_Progr_Optionen: its character 2 preselects the kind ("1" Crestron,
    // anything else AMX).
    IR_Importierung(const QString& amx_folder, const QString& crestron_folder, const QString& options,
                    QWidget* over = nullptr);

    const QString& IR_Importdatei() const { return importdatei_; }

    QListWidget* File1() const { return files_; }
    QComboBox* Import_Selektion() const { return kinds_; }
    QLabel* Biblio_PfadLabel() const { return folder_label_; }
    QLabel* Biblio_FileLabel() const { return file_label_; }
    QLabel* Hersteller() const { return preview_[0]; }
    QLabel* Fernbedienung() const { return preview_[1]; }
    QLabel* GeraeteModell() const { return preview_[2]; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* Abbrechen() const { return cancel_; }

    // Choosing a kind (0 AMX, 1 Crestron) and clicking a file of the list.
    void choose_kind(int index);
    void file_clicked(int row);

    void Sprachtexte_setzen();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void on_ok();
    void clear_preview();

    QString amx_folder_;
    QString crestron_folder_;
    int preselect_ = 0;
    QWidget* over_ = nullptr;
    bool placed_ = false;
    QString importdatei_;
    TextRegistry texts_;

    QListWidget* files_ = nullptr;
    QComboBox* kinds_ = nullptr;
    QLabel* folder_label_ = nullptr;
    QLabel* file_label_ = nullptr;
    QLabel* preview_[3] = {};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace kvl
