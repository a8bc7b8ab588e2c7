/*
 * Scrubs log text and passes it to an optional sink and to Qt's message output. line() feeds the
 * sink itself and then calls qDebug(), so the sink works even without the handler installed; once
 * installed, handler() sees that same message again and uses t_sunk to avoid a second delivery.
 */
#include "core/log/log.h"

#include <QRegularExpression>
#include <QtGlobal>
#include <cstdio>

namespace lirune::log {
namespace {

Sink &sink() {
    static Sink s;
    return s;
}

QtMessageHandler g_previous = nullptr;
// Per thread, so a message from another thread meanwhile still reaches the sink.
thread_local bool t_sunk = false; // line() already handed this message to the sink

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const QString clean = scrubSecrets(message);
    if (!t_sunk && sink()) sink()(clean);
    if (g_previous) {
        g_previous(type, context, clean);
        return;
    }
    const QByteArray bytes = clean.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
}

} // namespace

QString scrubSecrets(const QString &text) {
    if (text.isEmpty()) return text;
    // Cheap pre-check: most lines carry nothing worth scrubbing.
    if (!text.contains(QLatin1String("oken"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("earer"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("assword"), Qt::CaseInsensitive)) {
        return text;
    }
    static const QRegularExpression query(
        QString::fromLatin1(R"re((\b[A-Za-z_]*token=)[^&\s"'#]*)re"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(
        QString::fromLatin1(R"re((\bBearer\s+)[^\s"',;]+)re"), QRegularExpression::CaseInsensitiveOption);
    // Escaped characters count as part of the value, so a \" inside it does not end the match
    // early.
    static const QRegularExpression jsonValue(
        QString::fromLatin1(R"re(("[A-Za-z_]*(?:token|password)"\s*:\s*")(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(query, QStringLiteral("\\1***"));
    out.replace(bearer, QStringLiteral("\\1***"));
    // The pattern consumes the closing quote, so the replacement puts it back.
    out.replace(jsonValue, QStringLiteral("\\1***\""));
    return out;
}

void line(const char *tag, const QString &text) {
    const QString clean = scrubSecrets(QStringLiteral("[%1] %2").arg(QLatin1String(tag), text));
    if (sink()) sink()(clean);
    t_sunk = true;
    qDebug().noquote() << clean;
    t_sunk = false;
}

void installHandler() {
    QtMessageHandler previous = qInstallMessageHandler(handler);
    // On a repeated install Qt returns handler itself; storing that would make it forward to
    // itself without end.
    if (previous != handler) g_previous = previous;
}

void removeHandler() {
    qInstallMessageHandler(nullptr);
    g_previous = nullptr;
}

void setSink(Sink s) { sink() = std::move(s); }

} // namespace lirune::log
