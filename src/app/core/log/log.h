#pragma once

#include <QString>
#include <functional>

// One log line per event: "[Tag] text". Every line passes through scrubSecrets()
// before it reaches the output, so a token that slips into an error string or a
// URL never shows up in the log.
namespace lirune::log {

void line(const char *tag, const QString &text);

// Replaces secret values with "***": the value of a "token=" query item,
// the word after "Bearer ", and JSON string values of keys ending in "token"
// or naming a password.
QString scrubSecrets(const QString &text);

// Installs the Qt message handler that scrubs every message (Qt's own warnings
// included) before it goes on to the handler that was there before (stderr by
// default). Called at start-up; tests call it again after QtTest took over.
void installHandler();
// Puts Qt's default message handler back and forgets the one installHandler()
// forwarded to (that handler's owner may be going away).
void removeHandler();

// Tests observe the log: every scrubbed line is handed to the sink as well.
using Sink = std::function<void(const QString &line)>;
void setSink(Sink sink);

} // namespace lirune::log

#define LOG_LINE(tag, text) ::lirune::log::line(tag, text)
