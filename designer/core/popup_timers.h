#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace kvl {

// A timed popup of the simulation.
struct Popup_Timer_Typ {
    QPointer<QObject> Form; // the popup's window (gone when it was closed meanwhile)
    QString Key;            // "PP" and the popup's ID
    qint16 Remaining = -1;  // tenths of a second still to run; -1 = free
    qint16 Reload = 0;      // the popup's time
};

// Popup_Timer_Liste: the countdowns of timed popups. Entry 0 exists from the start (Remaining 0,
// no window) and turns free at the first tick. One owner drives tick() every 100 ms.
class PopupTimerList {
public:
    PopupTimerList() { clear(); }

    // Back to the single entry 0.
    void clear();
    int size() const { return int(entries_.size()); }
    const Popup_Timer_Typ& at(int i) const { return entries_[i]; }
    // The list holds an entry above 0 (the countdown has work).
    bool has_timers() const { return entries_.size() > 1; }

    // An entry for a popup window: appended when the list has no entry above 0, else the free
    // entry with the highest index, else appended. Returns its index.
    int take(QObject* form, const QString& key, qint16 time);
    // Frees an entry (Remaining -1).
    void free(int i);
    // SET_POPUP_Timer_reset: every entry of that key starts again from its reload value.
    void reset(const QString& key);

    // One countdown step (100 ms), from the highest entry down: an entry at 0 turns free, one at
    // 1 or more counts down and its window is closed when it reaches 0. Returns the keys closed.
    QStringList tick();

private:
    QList<Popup_Timer_Typ> entries_;
};

} // namespace kvl
