#pragma once

#include <QString>

namespace lirune {

// The part of a URL before its first "?" (the whole URL when it has none).
QString urlWithoutQuery(const QString &url);

// The extension a cached file gets from a URL base: the text after the last
// "." when it is 1 to 5 characters of [a-z0-9] once lower-cased, else "bin".
// So nothing from the URL other than those characters reaches a file name.
QString cacheFileExtension(const QString &base);

// SHA-1 of the URL without its query (40 lower-case hex digits), ".", extension.
QString cacheFileNameForUrl(const QString &url);

} // namespace lirune
