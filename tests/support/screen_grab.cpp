/*
 * Copies a rectangle of the root window into a QImage over an xcb connection of its own. The
 * constructor connects and finds the root window; if that fails, root stays 0, isConnected() is
 * false and grab() returns a null image.
 */
#include "screen_grab.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace lirune::test {

struct ScreenGrabber::Connection {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    uint8_t depth = 0;
};

ScreenGrabber::ScreenGrabber(const QString &display) : _x(std::make_unique<Connection>()) {
    int screenNumber = 0;
    _x->c = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect returns an object even when it fails, so the destructor still has to release it.
    if (xcb_connection_has_error(_x->c)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(_x->c));
    // The number comes from the display name: ":1.1" gives 1, so the iterator moves one screen on.
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    _x->root = it.data->root;
    _x->depth = it.data->root_depth;
}

ScreenGrabber::~ScreenGrabber() {
    if (_x->c) xcb_disconnect(_x->c);
}

bool ScreenGrabber::isConnected() const { return _x->c && !xcb_connection_has_error(_x->c) && _x->root; }

QImage ScreenGrabber::grab(const QRect &area) const {
    if (!isConnected() || area.isEmpty() || _x->depth < 24) return {};
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(_x->c, XCB_IMAGE_FORMAT_Z_PIXMAP, _x->root, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(_x->c, cookie, nullptr);
    if (!reply) return {};
    QImage image(area.size(), QImage::Format_RGB32);
    const int length = xcb_get_image_data_length(reply);
    const qsizetype rowBytes = qsizetype(area.width()) * 4;
    // Expects four bytes per pixel: 100 x 50 needs 400 * 50 = 20000 bytes. A shorter reply gives a
    // null image.
    if (length >= rowBytes * area.height()) {
        const uint8_t *data = xcb_get_image_data(reply);
        for (int y = 0; y < area.height(); ++y) std::memcpy(image.scanLine(y), data + y * rowBytes, size_t(rowBytes));
    } else {
        image = QImage();
    }
    // The caller owns the reply, and data points into it, so it is freed only after the copy.
    std::free(reply);
    return image;
}

} // namespace lirune::test
