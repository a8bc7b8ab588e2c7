#pragma once

#include <QList>
#include <QString>
#include <functional>

class QRegularExpression;
class QUrl;
class QWidget;

namespace lirune {

// Web addresses in message texts: a text beginning with "http://",
// "https://" (any letter case) or "www." that runs until the next
// whitespace, "<" or ">".
class LinkUtils {
public:
    struct Range {
        int start = 0;
        int length = 0;
        bool operator==(const Range &o) const { return start == o.start && length == o.length; }
    };

    static const QRegularExpression &urlRegex();
    static bool containsLink(const QString &text);
    // Every address in the text, left to right.
    static QList<Range> links(const QString &text);
    // The address a tapped link opens: only http and https; "www." and other
    // scheme-less texts get "https://" in front. Invalid (empty) for anything else.
    static QUrl webUrl(const QString &link);
    // Opens a tapped link (see webUrl); a link that is no web address opens nothing.
    static void openLink(QWidget *context, const QString &link);

    // Where web addresses open: the in-app browser (the desktop's browser
    // when it has no web view); tests record instead. An empty function
    // restores the in-app browser.
    using Opener = std::function<void(QWidget *context, const QUrl &url)>;
    static void setOpener(Opener opener);
};

} // namespace lirune
