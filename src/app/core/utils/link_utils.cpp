#include "core/utils/link_utils.h"

#include "shared/widgets/in_app_browser.h"

#include <QRegularExpression>
#include <QUrl>

namespace lirune {

namespace {

LinkUtils::Opener &linkOpener() {
    static LinkUtils::Opener opener;
    return opener;
}

} // namespace

const QRegularExpression &LinkUtils::urlRegex() {
    static const QRegularExpression re(QStringLiteral("https?://[^\\s<>]+|www\\.[^\\s<>]+"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool LinkUtils::containsLink(const QString &text) { return urlRegex().match(text).hasMatch(); }

QList<LinkUtils::Range> LinkUtils::links(const QString &text) {
    QList<Range> out;
    auto it = urlRegex().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    return out;
}

QUrl LinkUtils::webUrl(const QString &link) {
    QString text = link.trimmed();
    if (text.isEmpty()) return {};
    const bool hasWebScheme = text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                              text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!hasWebScheme) text.prepend(QLatin1String("https://"));
    QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}

void LinkUtils::openLink(QWidget *context, const QString &link) {
    const QUrl url = webUrl(link);
    if (url.isEmpty()) return;
    if (const Opener &open = linkOpener()) open(context, url);
    else InAppBrowser::open(context, url.toString());
}

void LinkUtils::setOpener(Opener opener) { linkOpener() = std::move(opener); }

} // namespace lirune
