#pragma once
#include <QWidget>
#include <memory>

#include "designer/core/tooltip_machine.h"

class QLabel;

namespace kvl {

// frmToolTip: a borderless tool-tip window with a self-sizing label that never takes the focus.
class frmToolTip : public QWidget, public ToolTipDisplay {
    Q_OBJECT
public:
    explicit frmToolTip(QWidget* parent = nullptr);
    QLabel* Label1() const { return label_; }

    void show_tip(const QString& text, QPoint top_left) override;
    void hide_tip() override { hide(); }
    bool tip_visible() const override { return isVisible(); }

    // The element's own tool tip (Qt's, "ID=") where it is shown, else null.
    static QWidget* element_tip();
    // Moves the element's tool tip off this tooltip where the two meet.
    void keep_element_tip_clear() const;

private:
    QLabel* label_ = nullptr;
};

// The screen as the tooltip sees it: the cursor, the window under it (a page window for all of
// its elements) and the active window.
class ScreenProbe : public ToolTipProbe {
public:
    QPoint cursor() const override;
    const QObject* window_under_cursor() const override;
    const QObject* active_window() const override;
    // The window a widget belongs to in this sense: its MDI child window, else its top-level window.
    static const QObject* window_of(const QWidget* w);
};

// ToolTip_anzeigen with the real screen and window; the window is made on first use.
class FloatingToolTip : public QObject {
public:
    FloatingToolTip();
    ~FloatingToolTip() override;
    ToolTipMachine& machine() { return *machine_; }
    frmToolTip& window() { return *window_; }
    // The tool tip of `element` (Qt places it below the cursor by the cursor's height, over the
    // command tooltip's first lines) is shown clear of the command tooltip.
    void watch_element_tip(QWidget* element);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    ScreenProbe probe_;
    std::unique_ptr<frmToolTip> window_;
    std::unique_ptr<ToolTipMachine> machine_;
};

} // namespace kvl
