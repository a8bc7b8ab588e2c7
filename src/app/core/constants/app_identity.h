#pragma once

// Identity of the application on this desktop (header-only: the executable
// uses it before App is loaded).
namespace lirune::identity {
inline constexpr const char *kApplicationName = "Lirune";
inline constexpr const char *kApplicationId = "com.lirune.zo2026"; // desktop file, D-Bus names
inline constexpr const char *kKeychainService = "Lirune";
// What the backend knows this client as (login, register, QR, WebSocket).
inline constexpr const char *kDeviceType = "macos";
} // namespace lirune::identity
