/*
 * Finds a top-level X11 window whose title contains a given file name and brings it forward.
 * RaiseWindowShowing gets Qt's XCB connection and the first screen's root, then reads the root's
 * _NET_CLIENT_LIST. It reads each listed window's title through Title and compares it in upper
 * case. The first match goes to Activate, which maps, raises and asks the window manager to
 * activate it. Without a Qt X11 connection, or when any of these reads fails, the search reports
 * false.
 */
#include "settings/editor_window.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

// XCB replies are allocated with malloc and belong to the caller, so each reply is held in a
// unique_ptr that releases it with free.
struct TFree {
    void operator()(void* Pointer) const { std::free(Pointer); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

// Passing 0 as only_if_exists creates the atom when the server lacks it. Errors are dropped (null
// error pointer), so a failed request yields XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name);
    const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(Connection, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window's title: _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1).
QString Title(xcb_connection_t* Connection, xcb_window_t Window, xcb_atom_t NetWmName,
              xcb_atom_t Utf8) {
    // 127 characters of UTF-8 take at most 4 bytes each: 128 32-bit words are enough.
    constexpr uint32_t words = 128;
    // This asks for at most `words` 32-bit units from offset 0, and only of type UTF8_STRING. The
    // format-8 check makes sure the value is a byte string before it is read as text.
    TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        Connection, xcb_get_property(Connection, 0, Window, NetWmName, Utf8, 0, words), nullptr));
    if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                 xcb_get_property_value_length(reply.get()));
    // reset frees the first reply before the WM_NAME reply takes its place.
    reply.reset(xcb_get_property_reply(
        Connection,
        xcb_get_property(Connection, 0, Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, words),
        nullptr));
    if (reply && reply->format == 8 && xcb_get_property_value_length(reply.get()) > 0)
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                   xcb_get_property_value_length(reply.get()));
    return QString();
}

void Activate(xcb_connection_t* Connection, xcb_window_t Root, xcb_window_t Window) {
    xcb_map_window(Connection, Window); // restores an iconified window
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // The window is stacked above its siblings directly, in case the window manager ignores the
    // activation message.
    xcb_configure_window(Connection, Window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = Window;
    message.type = Atom(Connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // asked for by the user, through a pager-like tool
    message.data.data32[1] = XCB_CURRENT_TIME;
    // The client message goes to the root with the substructure masks because that is where an
    // EWMH window manager listens for _NET_ACTIVE_WINDOW.
    xcb_send_event(Connection, 0, Root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Nothing here waits for a reply, so without a flush the requests could sit queued in the
    // connection.
    xcb_flush(Connection);
}

} // namespace

bool RaiseWindowShowing(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // A connection in an error state would make every later request fail, so the search stops
    // here.
    if (!connection || xcb_connection_has_error(connection))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // rem counts the screens left in the iterator; zero means the setup lists no screen, and
    // therefore no root.
    if (!screens.rem)
        return false;
    const xcb_window_t root = screens.data->root;

    const xcb_atom_t clientList = Atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t netWmName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    if (clientList == XCB_ATOM_NONE)
        return false;
    // A desktop with more than 4096 windows is not searched beyond them.
    const TReply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!list || list->format != 32)
        return false;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // The value length is in bytes and each window id takes 4, so for example 40 bytes give 10
    // windows.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    const QString wanted = FileName.toUpper();
    for (int i = 0; i < count; ++i) {
        const QString shown = Title(connection, windows[i], netWmName, utf8).left(127).toUpper();
        // Both sides are upper-cased, so "photo.gif" matches a title "PHOTO.GIF - Viewer". The
        // first window in client-list order wins.
        if (shown.contains(wanted)) {
            Activate(connection, root, windows[i]);
            return true;
        }
    }
    return false;
}
