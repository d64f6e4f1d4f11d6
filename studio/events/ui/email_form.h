#pragma once
#include "studio/events/email_file.h"
#include "studio/events/ui/event_editor.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kvl {

// The e-mail editor: name, SMTP server with optional login, addresses, header lines and the text
// of one e-mail of a system. Modal; the hand-over values are Email_System_Nr and Email_Nr of the
// context and the file in CML_LWPathFile_Uebergabe. The password is masked on screen and printed
// only as stars; the file holds it as the controller reads it.
class email_Form : public EventEditor {
    Q_OBJECT
public:
    explicit email_Form(EventsContext& ctx, QWidget* parent = nullptr);
    ~email_Form() override;

    // File to read when the window is shown (emptied once read).
    QString CML_LWPathFile_Uebergabe;
    // Path of a new e-mail's file, set by the studio; not read here.
    QString CML_LWPathFile_Uebergabe2;

    // Reads an e-mail file into the window; false (message 432 shown) when it is none.
    bool EML_Datei_laden(const QString& path);
    // The input checks with their messages; true when the e-mail may be saved.
    bool EML_Daten_pruefen();
    void EML_Datei_drucken();

    void mnu_Drucken() override;

    // The window's values as the file takes them (text with CR LF, the date label).
    EmailFileContent data() const;
    void set_data(const EmailFileContent& mail);

    // Controls for tests.
    QLineEdit* name_box() const { return name_; }
    QLineEdit* mailfrom_box() const { return mailfrom_; }
    QLineEdit* rcptto_box() const { return rcptto_; }
    QLineEdit* server_box() const { return server_; }
    QCheckBox* login_check() const { return login_; }
    QCheckBox* utf8_check() const { return utf8_; }
    QLineEdit* user_box() const { return user_; }
    QLineEdit* password_box() const { return password_; }
    QLineEdit* from_box() const { return from_; }
    QLineEdit* to_box() const { return to_; }
    QLineEdit* subject_box() const { return subject_; }
    QPlainTextEdit* text_box() const { return text_; }
    QLabel* counter_label() const { return counter_; }
    QLabel* date_label() const { return date_; }
    QLabel* file_name_label() const { return file_label_; }
    QWidget* data_frame() const { return data_frame_; }

protected:
    bool check_input() override { return EML_Daten_pruefen(); }
    WriteResult write_file(const QString& path) override;
    QString project_file() const override;
    std::optional<QString> library_file(const QString& folder) const override;
    QString library_folder() const override;
    QString item_name() const override;

    void clear_data() override;
    void new_item() override;
    bool read_file(const QString& path) override { return EML_Datei_laden(path); }
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void build_data_frame(QVBoxLayout* outer);
    QLayout* build_title_row();
    QLineEdit* line_box(int tooltip_no, const QString& tooltip, int max);
    void build_address_fields(QVBoxLayout* dl);
    QGroupBox* build_server_group();
    void build_header_fields(QVBoxLayout* dl);
    void build_text_area(QVBoxLayout* outer);
    void connect_fields();
    void login_toggled(bool on);
    void update_counter();
    static QString today();

    QWidget* data_frame_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* mailfrom_ = nullptr;
    QLineEdit* rcptto_ = nullptr;
    QGroupBox* server_frame_ = nullptr;
    QLineEdit* server_ = nullptr;
    QCheckBox* login_ = nullptr;
    QCheckBox* utf8_ = nullptr;
    QLabel* user_label_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLabel* password_label_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* mailfrom_label_ = nullptr;
    QLabel* rcptto_label_ = nullptr;
    QLabel* header_label_ = nullptr;
    QLabel* from_label_ = nullptr;
    QLabel* to_label_ = nullptr;
    QLabel* subject_label_ = nullptr;
    QLabel* text_label_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    TextLimit* text_limit_ = nullptr;
    QLabel* counter_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* file_label_ = nullptr;
};

} // namespace kvl
