#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace lirune {

// Local copies of voice notes, kept in the app's temporary folder as
// "voice_<message id>.<ext>" for the whole run (and reused by later runs
// until the start-up sweep removes them). Each comes in through a
// temporary file renamed when whole; one download per note at a time.
class VoiceNoteFiles {
public:
    static constexpr qint64 kReceiveTimeoutMs = 20000;

    // The note's address: "http…" as it stands, a path on the API host.
    static QString voiceUrl(const QString &mediaUrl);
    // Where the note of `url` is kept: the extension of the address (1 to 5
    // of [a-z0-9], else "bin"; "m4a" when it has none).
    static QString localPathFor(const QString &url, const QString &messageId);
    // The local copy, downloaded when missing or empty; nothing when the
    // download fails (status other than 200, no body, network error).
    static QCoro::Task<std::optional<QString>> ensureLocal(QString url, QString messageId);
    // Forgets the remembered copies (tests).
    static void forgetForTests();
};

} // namespace lirune
