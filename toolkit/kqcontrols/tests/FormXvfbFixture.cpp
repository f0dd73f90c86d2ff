/*
 * Implements the fixture's X client and its test set-up. The functions speak to the server over
 * the connection Qt itself uses, so requests Qt has already sent on it are handled before theirs.
 * XTEST and SHAPE requests are laid out by hand as structs and passed to xcb_send_request, while
 * geometry, atoms and properties go through xcb's ready-made calls. Input functions all end in
 * FakeInput, and the Server functions find their window through WindowOf. All of this needs the
 * application that App() makes, running on the xcb platform.
 */
#include "FormXvfbFixture.h"

#include <QtGui/qguiapplication_platform.h>
#include <sys/uio.h>
#include <xcb/xcbext.h>
#include <QDir>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <memory>

#include "kqcontrols/KQSkinEngine.h"
#include "vcl/StockClasses.h"

namespace formxvfb {
namespace {

// A reply or error of xcb, freed with free().
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
// Owns a reply or error and frees it on every way out, early returns included.
template <class T>
using TReply = std::unique_ptr<T, TFree>;

xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// The X window of a top-level widget: its QWindow's (QWidget::winId can name a window the
// platform has since made anew, as it does for tool tips).
xcb_window_t WindowOf(QWidget& window) {
    // A widget that has no QWindow yet falls back on winId(), which makes the native window.
    QWindow* handle = window.windowHandle();
    return xcb_window_t(handle ? handle->winId() : window.winId());
}

// The XTEST extension's FakeInput request: an input event the server handles as the device's.
xcb_extension_t g_xtest = {"XTEST", 0};
constexpr std::uint8_t kFakeInput = 2;
constexpr std::uint8_t kButtonPress = 4;
constexpr std::uint8_t kButtonRelease = 5;
constexpr std::uint8_t kMotionNotify = 6;

// Sent byte for byte, so the order and sizes of the fields are the wire format; the assertion
// below guards the 36 bytes.
struct TFakeInputRequest {
    std::uint8_t majorOpcode = 0;  // filled by xcb
    std::uint8_t minorOpcode = 0;  // filled by xcb
    std::uint16_t length = 0;      // filled by xcb
    std::uint8_t type = 0;
    std::uint8_t detail = 0;
    std::uint8_t pad0[2] = {};
    std::uint32_t time = 0;  // 0: at once
    xcb_window_t root = 0;   // 0: the pointer's screen
    std::uint8_t pad1[8] = {};
    std::int16_t rootX = 0;
    std::int16_t rootY = 0;
    std::uint8_t pad2[7] = {};
    std::uint8_t deviceId = 0;
};
static_assert(sizeof(TFakeInputRequest) == 36);

// Sends one event and waits for the server's verdict, so the request has been processed on return.
// A failed assertion leaves only this function: the caller goes on, with the test marked as
// failed.
void FakeInput(std::uint8_t type, std::uint8_t detail, QPoint screen = {}) {
    TFakeInputRequest request;
    request.type = type;
    request.detail = detail;
    request.rootX = std::int16_t(screen.x());
    request.rootY = std::int16_t(screen.y());
    // xcb_send_request uses the two entries before the pointer it is given for itself, so the
    // request goes in parts[2].
    std::array<iovec, 4> parts{};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    xcb_protocol_request_t info{1, &g_xtest, kFakeInput, 1};
    const unsigned sequence =
        xcb_send_request(Connection(), XCB_REQUEST_CHECKED, parts.data() + 2, &info);
    TReply<xcb_generic_error_t> error(xcb_request_check(Connection(), xcb_void_cookie_t{sequence}));
    ASSERT_EQ(error, nullptr) << "XTEST FakeInput failed: error " << int(error->error_code);
}

// The SHAPE extension's GetRectangles request and reply.
xcb_extension_t g_shape = {"SHAPE", 0};
constexpr std::uint8_t kShapeGetRectangles = 8;
constexpr std::uint8_t kShapeBounding = 0;

struct TShapeGetRectanglesRequest {
    std::uint8_t majorOpcode = 0;
    std::uint8_t minorOpcode = 0;
    std::uint16_t length = 0;
    xcb_window_t window = 0;
    std::uint8_t kind = kShapeBounding;
    std::uint8_t pad[3] = {};
};
static_assert(sizeof(TShapeGetRectanglesRequest) == 12);

// The fixed 32-byte head of the reply; the rectangles follow it directly.
struct TShapeGetRectanglesReply {
    std::uint8_t responseType;
    std::uint8_t ordering;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t count;
    std::uint8_t pad[20];
};
static_assert(sizeof(TShapeGetRectanglesReply) == 32);

}  // namespace

// Null when the application does not run on X11. The other functions use the result unchecked and
// so rely on the platform check in SetUp.
xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void MovePointer(QPoint screen) {
    FakeInput(kMotionNotify, 0, screen);
}

void PressLeft() {
    FakeInput(kButtonPress, 1);
}

void ReleaseLeft() {
    FakeInput(kButtonRelease, 1);
}

void Drag(QPoint from, QPoint to, int steps) {
    MovePointer(from);
    PressLeft();
    // Multiplying before dividing keeps rounding errors from adding up, and the last move lands
    // exactly on `to`. A delta of (25, -5) in 4 steps gives a first offset of (6, -1), the third
    // (19, -4) and the last (25, -5).
    for (int step = 1; step <= steps; ++step) MovePointer(from + (to - from) * step / steps);
    ReleaseLeft();
}

void Click(QPoint screen) {
    MovePointer(screen);
    PressLeft();
    ReleaseLeft();
}

QRect ServerGeometry(QWidget& window) {
    xcb_connection_t* connection = Connection();
    const xcb_window_t id = WindowOf(window);
    // The position in this reply is relative to the parent window, so only the size is taken from
    // it; the origin comes from translating (0, 0) to the root.
    TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    TReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, Root(), 0, 0), nullptr));
    if (!geometry || !origin) return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

int ServerDepth(QWidget& window) {
    xcb_connection_t* connection = Connection();
    TReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, WindowOf(window)), nullptr));
    // 0 stands for a failed request.
    return geometry ? geometry->depth : 0;
}

QRegion ServerShape(QWidget& window) {
    TShapeGetRectanglesRequest request;
    request.window = WindowOf(window);
    std::array<iovec, 4> parts{};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    // The last field is 0 because this request has a reply, unlike FakeInput's.
    xcb_protocol_request_t info{1, &g_shape, kShapeGetRectangles, 0};
    const unsigned sequence = xcb_send_request(Connection(), 0, parts.data() + 2, &info);
    xcb_generic_error_t* error = nullptr;
    TReply<TShapeGetRectanglesReply> reply(
        static_cast<TShapeGetRectanglesReply*>(xcb_wait_for_reply(Connection(), sequence, &error)));
    std::free(error);
    // A failed request gives an empty region, the same as a shape without rectangles.
    if (!reply) return {};
    // One step past the head, 32 bytes on, is the first rectangle.
    const auto* rectangles = reinterpret_cast<const xcb_rectangle_t*>(reply.get() + 1);
    QRegion region;
    for (std::uint32_t i = 0; i < reply->count; ++i) {
        const xcb_rectangle_t& r = rectangles[i];
        region += QRect(r.x, r.y, r.width, r.height);
    }
    return region;
}

std::optional<quint32> ServerOpacity(QWidget& window) {
    xcb_connection_t* connection = Connection();
    const QByteArray name("_NET_WM_WINDOW_OPACITY");
    TReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.constData()),
        nullptr));
    if (!atom) return std::nullopt;
    // Reads at most one 32-bit unit from offset 0. An absent property, or one of a type other than
    // CARDINAL, comes back with no value and so ends as nullopt below.
    TReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, WindowOf(window), atom->atom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!property || xcb_get_property_value_length(property.get()) != 4) return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(property.get()));
}

// Made on the first call and never deleted. argc and argv are static because QApplication keeps
// referring to them.
QApplication& FormXvfbTest::App() {
    static int argc = 1;
    static char name[] = "FormXvfbTest";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

void FormXvfbTest::SetUp() {
    ASSERT_EQ(App().platformName(), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    RegisterStockClasses();
    TKQSkinEngine& engine = *SkinEngine();
    engine.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
    engine.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
    engine.Reload();
}

// The widget must already have its QWindow. The two waits run one after the other, each with its
// own kWaitMs, so a failure can take twice that long.
bool FormXvfbTest::WaitPlaced(QWidget& window) {
    return QTest::qWaitForWindowExposed(window.windowHandle(), kWaitMs) &&
           Until([&window] { return ServerGeometry(window) == window.geometry(); });
}

}  // namespace formxvfb
