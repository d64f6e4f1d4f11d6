#pragma once
#include "studio/events/relay_file.h"
#include "studio/events/ui/name_list_form.h"

namespace kvl {

// The names of the relays of one relay port ("Relais-Namen vergeben"). The caller sets the
// number of relays, the port file and the device number before the window is shown; OK writes
// the port file.
class KVL_Studio_RelaisNames : public NameListForm {
    Q_OBJECT
public:
    static constexpr int kNameChars = 30;

    explicit KVL_Studio_RelaisNames(EventsContext& ctx, QWidget* parent = nullptr);

    // The captions of the labels RelaisCount (the number of relays) and the hidden RelaisFile.
    void set_RelaisCount(const QString& count);
    void set_RelaisFile(const QString& path);
    QString RelaisCount() const;
    QString RelaisFile() const;
    // The device number (print-out).
    qint16 Uebergabe_DevNr = 0;

    // What the list came from (a file of another kind is replaced only after a question).
    RelayFileKind file_kind() const { return kind_; }

    void RELAIS_Daten_drucken();

protected:
    void fill() override;
    void ok_clicked() override;
    void print_names() override { RELAIS_Daten_drucken(); }

private:
    int relay_count() const;

    QLabel* count_ = nullptr;
    QLabel* file_ = nullptr;
    RelayFileKind kind_ = RelayFileKind::Missing;
};

} // namespace kvl
