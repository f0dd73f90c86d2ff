/*
 * Questions the X server over the connection Qt already holds. Names are first turned into atoms,
 * then a property or a selection owner is requested and its reply awaited, so a call costs round
 * trips and nothing is cached between calls. Without an X11 connection the queries answer false,
 * while WindowStatesKept answers true. Replies and errors are allocated by xcb and have to be
 * freed here on each path.
 */
#include "kqcontrols/KQWindowSystem.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Null before the application object exists or when Qt runs on another platform. The connection
// belongs to Qt and must not be closed by callers.
xcb_connection_t* X11Connection() {
    auto* application = qGuiApp;
    if (!application) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const std::string& name) {
    // The argument 1 asks only for an existing atom. A name no client has registered gives
    // XCB_ATOM_NONE, which callers can take as the feature being absent.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, std::uint16_t(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The window a window property names, or none (no such property, or a window already gone).
xcb_window_t WindowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    // Length counts 4-byte units, so this reads one window id. A property of another type comes
    // back without a value and fails the length test below.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, name, XCB_ATOM_WINDOW, 0, 1);
    // A window that is gone answers an error, taken here rather than left to the event queue.
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
    xcb_window_t found = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        found = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    std::free(error);
    return found;
}

}  // namespace

// The window the root names must name itself too: a manager that ended without tidying up (it
// was killed, it crashed) leaves the root naming a window that is gone.
bool WindowManagerRunning() {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return false;
    const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t root = RootWindow(connection);
    if (check == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) return false;
    const xcb_window_t supporting = WindowProperty(connection, root, check);
    return supporting != XCB_WINDOW_NONE &&
           WindowProperty(connection, supporting, check) == supporting;
}

bool WindowStatesKept() {
    return !X11Connection() || WindowManagerRunning();
}

bool ManagerMaximized(unsigned long window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return false;
    // Reads at most 64 atoms; states listed after those are not seen.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, xcb_window_t(window), Atom(connection, "_NET_WM_STATE"),
                         XCB_ATOM_ATOM, 0, 64);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, &error);
    const xcb_atom_t horizontal = Atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
    const xcb_atom_t vertical = Atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
    bool foundHorizontal = false;
    bool foundVertical = false;
    // A property that is not set answers with format 0, which leaves both flags false.
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes hold 3 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int index = 0; index < count; ++index) {
            foundHorizontal = foundHorizontal || atoms[index] == horizontal;
            foundVertical = foundVertical || atoms[index] == vertical;
        }
    }
    std::free(reply);
    std::free(error);
    return foundHorizontal && foundVertical;
}

bool CompositorRunning() {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return false;
    const xcb_atom_t selection = Atom(connection, "_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE) return false;
    // The server drops a selection's owner when that client disconnects, so a compositor that
    // crashed does not count as running, and no second check like the window manager's is needed.
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection, selection);
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, cookie, nullptr);
    const bool running = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return running;
}
