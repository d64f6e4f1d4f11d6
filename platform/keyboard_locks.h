#pragma once
#include <QByteArray>
#include <optional>

namespace kvl {

// The lock keys as the windowing system holds them.
struct LockKeys {
    bool num = false;
    bool caps = false;
    bool operator==(const LockKeys&) const = default;
};

// The lock keys of the X server the application shows its windows on (Qt's xcb platform).
// nullopt where the platform does not tell them: offscreen, Wayland, a build without
// the X keyboard extension. Insert mode is no lock of the windowing system.
std::optional<LockKeys> platform_lock_keys();

// The lock keys of an X display ("" = $DISPLAY); nullopt when it cannot be opened or lacks
// the keyboard extension.
std::optional<LockKeys> x11_lock_keys(const QByteArray& display_name);

} // namespace kvl
