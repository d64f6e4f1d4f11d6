#pragma once
#include <QWidget>
#include <functional>

namespace kvl {

// Follows whether a window is shown: visible, and neither it nor its top-level window minimised
// (a window covered by others is shown). Tells `changed` each change. A child of the window.
// A window in another (an MDI sub-window) hears its top-level window's hiding, minimising and
// showing as hide and show events of its own.
class ShownWatch : public QObject {
public:
    ShownWatch(QWidget* window, std::function<void(bool shown)> changed);
    bool shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool now_shown() const;

    QWidget* window_;
    std::function<void(bool)> changed_;
    bool shown_ = false;
};

} // namespace kvl
