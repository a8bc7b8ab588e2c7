#pragma once

#include <QString>

namespace lirune {

// The application's configuration file, config.json in its config folder
// (not the preferences: deleting an account empties those, not this):
//   "api_host":    host[:port] of the backend, no scheme
//   "api_ca_file": optional PEM file of an extra CA certificate to trust
//   "online_support_link", "qq_support_number": the support contacts the FAQ
//                  page hands out (copied to the clipboard, never opened)
//   "share_link_host": host name (no scheme) of the short links of shared
//                  channels; empty: channels are shared by invite link
//   "call_test_media": for the end-to-end tests only: calls send a tone
//                  and a moving pattern instead of the microphone and the
//                  camera, {"tone_hz": 440, "pattern_colour": "#2050c0"}
struct ConfigFile {
    static constexpr const char *kDefaultHost = "127.0.0.1:8443";

    QString apiHost = QString::fromLatin1(kDefaultHost);
    QString apiCaFile;
    QString onlineSupportLink = QStringLiteral("#");
    QString qqSupportNumber;
    QString shareLinkHost;
    double callTestToneHz = 0;       // 0: calls use the devices
    QString callTestPatternColour;   // "#rrggbb"

    // <AppConfigLocation>/config.json
    static QString defaultPath();
    // Missing file or keys give the defaults; an unreadable file logs and
    // gives the defaults too.
    static ConfigFile load(const QString &path = defaultPath());
    bool save(const QString &path = defaultPath()) const;
};

} // namespace lirune
