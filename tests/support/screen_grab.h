#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>

namespace lirune::test {

// Reads an area of an X display's screen straight from the X server: a few
// milliseconds per picture, fast enough to see every frame a window shows
// during a change (the screenshot tool takes a few hundred).
class ScreenGrabber {
public:
    explicit ScreenGrabber(const QString &display);
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber &) = delete;
    ScreenGrabber &operator=(const ScreenGrabber &) = delete;

    bool isConnected() const;
    // The area as it is on the screen now; a null image on failure.
    QImage grab(const QRect &area) const;

private:
    struct Connection;
    std::unique_ptr<Connection> _x;
};

} // namespace lirune::test
