/*
 * Counts down the showing time of popup windows in tenths of a second and closes a window when its
 * time is up. take() puts a window into an entry, reset() restarts the entries of a key, and
 * tick() lowers the running ones. A finished entry is marked with Remaining -1 and used again
 * instead of being removed, so an index from take() keeps its meaning until clear().
 */
#include "designer/core/popup_timers.h"

#include <QMetaObject>

namespace kvl {

void PopupTimerList::clear()
{
    entries_.clear();
    Popup_Timer_Typ first;
    first.Remaining = 0;
    entries_.append(first);
}

int PopupTimerList::take(QObject* form, const QString& key, qint16 time)
{
    int i = -1;
    if (has_timers()) {
        for (int k = size() - 1; k >= 0; --k) {
            if (entries_[k].Remaining == -1) {
                i = k;
                break;
            }
        }
    }
    if (i < 0) {
        entries_.append(Popup_Timer_Typ{});
        i = size() - 1;
    }
    Popup_Timer_Typ& e = entries_[i];
    e.Form = form;
    e.Key = key;
    e.Remaining = time;
    e.Reload = time;
    return i;
}

void PopupTimerList::free(int i)
{
    if (i >= 0 && i < size()) {
        entries_[i].Remaining = -1;
        entries_[i].Form = nullptr;
    }
}

void PopupTimerList::reset(const QString& key)
{
    if (!has_timers())
        return;
    for (int k = size() - 1; k >= 0; --k) {
        if (entries_[k].Key == key)
            entries_[k].Remaining = entries_[k].Reload;
    }
}

QStringList PopupTimerList::tick()
{
    QStringList closed;
    if (!has_timers())
        return closed;
    // The windows are closed after the walk: closing may open or close other popups.
    QList<QPointer<QObject>> to_close;
    for (int k = size() - 1; k >= 0; --k) {
        Popup_Timer_Typ& e = entries_[k];
        if (e.Remaining < 0)
            continue;
        // The entry turns free one tick after its window was closed. With a time of 2, the first
        // tick leaves 1, the second reaches 0 and closes, the third goes to -1. An entry taken
        // with time 0 is freed without closing its window.
        const bool was_zero = e.Remaining == 0;
        --e.Remaining;
        if (was_zero) {
            e.Form = nullptr;
            continue;
        }
        if (e.Remaining == 0) {
            to_close.append(e.Form);
            closed.append(e.Key);
        }
    }
    for (const QPointer<QObject>& w : to_close) {
        if (w) // a window closed meanwhile is gone
            QMetaObject::invokeMethod(w.data(), "close", Qt::DirectConnection);
    }
    return closed;
}

} // namespace kvl
