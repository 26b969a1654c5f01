#include "settings/editor_window.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

struct TFree {
    void operator()(void* Pointer) const { std::free(Pointer); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree>;

xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
    const xcb_intern_atom_cookie_t Cookie =
        xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name);
    const TReply<xcb_intern_atom_reply_t> Reply(xcb_intern_atom_reply(Connection, Cookie, nullptr));
    return Reply ? Reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window's title: _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1).
QString Title(xcb_connection_t* Connection, xcb_window_t Window, xcb_atom_t NetWmName,
              xcb_atom_t Utf8) {
    // 127 characters of UTF-8 take at most 4 bytes each: 128 32-bit words are enough.
    constexpr uint32_t Words = 128;
    TReply<xcb_get_property_reply_t> Reply(xcb_get_property_reply(
        Connection, xcb_get_property(Connection, 0, Window, NetWmName, Utf8, 0, Words), nullptr));
    if (Reply && Reply->format == 8 && xcb_get_property_value_length(Reply.get()) > 0)
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(Reply.get())),
                                 xcb_get_property_value_length(Reply.get()));
    Reply.reset(xcb_get_property_reply(
        Connection,
        xcb_get_property(Connection, 0, Window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, Words),
        nullptr));
    if (Reply && Reply->format == 8 && xcb_get_property_value_length(Reply.get()) > 0)
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(Reply.get())),
                                   xcb_get_property_value_length(Reply.get()));
    return QString();
}

void Activate(xcb_connection_t* Connection, xcb_window_t Root, xcb_window_t Window) {
    xcb_map_window(Connection, Window); // restores an iconified window
    const uint32_t Above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(Connection, Window, XCB_CONFIG_WINDOW_STACK_MODE, &Above);
    xcb_client_message_event_t Message{};
    Message.response_type = XCB_CLIENT_MESSAGE;
    Message.format = 32;
    Message.window = Window;
    Message.type = Atom(Connection, "_NET_ACTIVE_WINDOW");
    Message.data.data32[0] = 2; // asked for by the user, through a pager-like tool
    Message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(Connection, 0, Root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&Message));
    xcb_flush(Connection);
}

} // namespace

bool RaiseWindowShowing(const QString& FileName) {
    if (FileName.isEmpty())
        return false;
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
    if (!Connection || xcb_connection_has_error(Connection))
        return false;
    const xcb_setup_t* Setup = xcb_get_setup(Connection);
    const xcb_screen_iterator_t Screens = xcb_setup_roots_iterator(Setup);
    if (!Screens.rem)
        return false;
    const xcb_window_t Root = Screens.data->root;

    const xcb_atom_t ClientList = Atom(Connection, "_NET_CLIENT_LIST");
    const xcb_atom_t NetWmName = Atom(Connection, "_NET_WM_NAME");
    const xcb_atom_t Utf8 = Atom(Connection, "UTF8_STRING");
    if (ClientList == XCB_ATOM_NONE)
        return false;
    // A desktop with more than 4096 windows is not searched beyond them.
    const TReply<xcb_get_property_reply_t> List(xcb_get_property_reply(
        Connection, xcb_get_property(Connection, 0, Root, ClientList, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!List || List->format != 32)
        return false;
    const auto* Windows = static_cast<const xcb_window_t*>(xcb_get_property_value(List.get()));
    const int Count = xcb_get_property_value_length(List.get()) / 4;
    const QString Wanted = FileName.toUpper();
    for (int I = 0; I < Count; ++I) {
        const QString Shown = Title(Connection, Windows[I], NetWmName, Utf8).left(127).toUpper();
        if (Shown.contains(Wanted)) {
            Activate(Connection, Root, Windows[I]);
            return true;
        }
    }
    return false;
}
