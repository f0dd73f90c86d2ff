/*
 * Loads a picture once and drops it if loading fails; At checks neither that nor its coordinates,
 * so callers test Loaded() and stay within Width() and Height().
 */
#include "PictureProbe.h"

#include <cstdint>

#include "win/codepage.h"

namespace probe {

Picture::Picture(const std::filesystem::path& path) : m_image(PixCreate()) {
    if (!m_image || !PixLoad(m_image.get(), win::Utf8ToUtf16(path.string()).c_str())) {
        m_image.reset();
        return;
    }
    m_width = PixWidth(m_image.get());
    m_height = PixHeight(m_image.get());
}

Pixel Picture::At(int x, int y) const {
    const BYTE* p =
        PixBits(m_image.get()) + std::size_t(PixStride(m_image.get())) * (m_height - 1 - y) + 4 * x;
    // The bytes lie in memory as blue, green, red, alpha.
    return {p[2], p[1], p[0], p[3]};
}

}  // namespace probe
