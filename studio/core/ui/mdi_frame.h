#pragma once
#include <QDialog>
#include <QMainWindow>
#include <memory>

#include "common/ui/program_info.h"
#include "studio/core/korvex_state.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QTimer;

namespace kvl {

class KVL_Studio_Mainform;
class KeyStateLabels;
class SingleInstance;

// Program version shown by the splash screen and the program information.
QString korvex_version();

// The studio's frame: MDI area, status bar, start-up and shutdown.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(KorvexState& st, QWidget* parent = nullptr);
    ~MDIForm1() override;

    struct LoadOptions {
        QString app_path;            // program folder; empty = folder of the executable
        QStringList arguments;       // command line without the program name
        bool single_instance = true; // run the second-instance check
        bool splash = true;          // show the splash screen when no project is given
    };
    // Frame load in the order of start-up. False: the program must end (second instance,
    // failed initialisation); nothing was written to the settings file.
    bool load(const LoadOptions& options);

    KVL_Studio_Mainform* main_form() const { return main_form_; }
    QMdiArea* mdi_area() const { return mdi_; }
    QWidget* splash() const;

    // Writes [Schnittstelle] and the frame placement (not after a failed start).
    void write_settings();
    // Applies Studio_Opt's placement (when the splash closes).
    void apply_saved_placement();

    // Status bar fields by their names.
    QLabel* RS_Progr_InfoLabel() const { return info_label_; }
    QLabel* IR_Main_ZaehlerLabel() const { return ir_counter_; }
    QLabel* RS_Main_ZaehlerLabel() const { return rs_counter_; }
    QLabel* RS232_Verbindung_LED() const { return rs232_led_; }
    QLabel* COM_Label() const { return com_label_; }
    QLabel* TCPIP_Verbindung_LED() const { return tcpip_led_; }
    QLabel* IP_Label() const { return ip_label_; }
    QLabel* Verbindung_Daten() const { return link_data_; }
    QLabel* INS_Label() const { return ins_label_; }
    QLabel* NUM_Label() const { return num_label_; }
    QLabel* CAP_Label() const { return cap_label_; }
    QLabel* LNG_Label() const { return lng_label_; }
    QLabel* MDI_FussFrame() const { return foot_frame_; }
    QWidget* Picture3() const { return status_bar_; }

    // Sets a link indicator red (false) or green (true).
    void set_led(QLabel* led, bool on);
    // Sets the three key-state fields.
    void set_key_states(bool insert, bool num, bool caps);

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build_status_bar();
    void place_status_fields();

    KorvexState& st_;
    QLabel* info_label_ = nullptr;
    QLabel* ir_counter_ = nullptr;
    QLabel* rs_counter_ = nullptr;
    QLabel* rs232_led_ = nullptr;
    QLabel* com_label_ = nullptr;
    QLabel* tcpip_led_ = nullptr;
    QLabel* ip_label_ = nullptr;
    QLabel* link_data_ = nullptr;
    QLabel* ins_label_ = nullptr;
    QLabel* num_label_ = nullptr;
    QLabel* cap_label_ = nullptr;
    QLabel* lng_label_ = nullptr;
    QLabel* foot_frame_ = nullptr;
    QWidget* status_bar_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    QMdiSubWindow* main_sub_ = nullptr;
    KVL_Studio_Mainform* main_form_ = nullptr;
    QWidget* splash_ = nullptr;
    SingleInstance* guard_ = nullptr;
    KeyStateLabels* key_states_ = nullptr;
};

// Splash screen: closes itself after 4 s, on a click or any key.
class KVL_Studio_StartScreen : public QWidget {
    Q_OBJECT
public:
    // `banner_file`: the banner picture drawn at build time (program folder).
    explicit KVL_Studio_StartScreen(QWidget* parent = nullptr, const QString& banner_file = QString());
    static constexpr int kBannerHeight = 110;
    static int banner_width();
    static QString banner_line() { return QStringLiteral("Kavelo Studio"); }
    // Controls by their names (tests).
    QLabel* lblVersion() const { return version_label_; }
    QLabel* lblCompany() const { return company_label_; }
    QPushButton* ok() const { return ok_; }
    QTimer* StartScreenTimer() const { return timer_; }
    // Returns once the window system has had the splash drawn, or after `ms` at the most.
    void wait_until_drawn(int ms);

Q_SIGNALS:
    void closed();
    void drawn();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Sprachtexte_setzen();
    bool closed_ = false;
    bool drawn_ = false;
    QLabel* version_label_ = nullptr;
    QLabel* company_label_ = nullptr;
    QPushButton* ok_ = nullptr;
    QTimer* timer_ = nullptr;
};

// Program information.
class KVL_Studio_Impressum : public ProgramInfoDialog {
    Q_OBJECT
public:
    KVL_Studio_Impressum(const KorvexState& st, const QIcon& icon, QWidget* parent = nullptr);
};

} // namespace kvl
