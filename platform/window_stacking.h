#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace kvl {

// Keeps one top-level window in front of every other window of the desktop, the program's own and
// other programs', at every moment it is shown: when it is shown again, when another window comes
// up or is activated, when it is used (without activating it). Where the window manager offers the
// "above" state (_NET_SUPPORTED), it is asked for it by message once the window is on the screen;
// where it does not, or where no window manager runs, the program raises the window again at each
// change of the stacking. While a modal window of the program blocks the kept window, the modal
// window stands in front of it, and both in front of the rest.
// Nothing happens where there is no X11 display (offscreen, Wayland, a build without libX11).
class FrontKeeper : public QObject {
    Q_OBJECT
public:
    explicit FrontKeeper(QObject* parent = nullptr);
    ~FrontKeeper() override;

    // The window to keep in front; null lets it go. A window whose native window was made anew
    // (a dock widget floated again) is handed again.
    void keep(QWindow* window);
    QWindow* kept() const { return window_; }
    // The kept window belongs to `owner` (told to the window manager as soon as both are on the
    // screen): it stays in front of its owner even where the owner fills the screen, which a window
    // manager otherwise stacks above every window kept above; null: to no window.
    void keep_over(QWindow* owner);
    // In front again now, and the modal windows that block it in front of it.
    void bring_to_front();

    // The window manager of the display keeps windows above others when asked (_NET_SUPPORTED
    // holds _NET_WM_STATE_ABOVE and the window manager named by _NET_SUPPORTING_WM_CHECK runs).
    static bool window_manager_keeps_above();
    // A look at the stack is still due (it comes once after a change, then the keeper idles).
    bool checking() const { return check_.isActive(); }
    // Times it looked at the stack, and times it found them covered there and raised them.
    int looks() const { return looks_; }
    int raises() const { return raises_; }
    // Times it brought them to the front at once (shown, used, or a modal window come over it).
    int fronts() const { return fronts_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class StackingWatch;
    // The kept window, then the modal windows over it in the order they came.
    QList<QWindow*> front_windows();
    void track_modals();
    void focus_changed();
    void stacking_changed();
    void restack_if_covered();
    void raise_all(const QList<QWindow*>& windows);
    void tell_owner();

    QPointer<QWindow> window_;
    QPointer<QWindow> owner_;
    WId told_owner_ = 0; // the owner the window manager was told of
    QList<QPointer<QWindow>> modals_;
    QList<QPointer<QWindow>> exposed_modals_; // the modal windows on the screen, brought in front once
    bool exposed_ = false;
    QTimer check_; // coalesces stacking changes into one look at the stack
    int looks_ = 0;
    int raises_ = 0;
    int fronts_ = 0;
    // Another program that keeps its own window in front the same way: raised in turn at most
    // this often, so that neither floods the display.
    QElapsedTimer burst_;
    int raises_in_burst_ = 0;
};

} // namespace kvl
