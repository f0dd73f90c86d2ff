#include "upload/YouTubeCategories.h"

#include <QFileInfo>
#include <string>

#include "base/xml/XmlTextFile.h"
#include "jqcontrols/HttpGet.h"

namespace {

const QString kCategoryStart = QStringLiteral("<atom:category");
const QString kCategoryEnd = QStringLiteral("</atom:category>");
const QString kChoosable = QStringLiteral("regions=");

// The feed file as text: a byte-order mark decides its encoding, else its declaration, else
// UTF-8 when it is valid UTF-8. Empty when it cannot be read.
QString FeedText(const QString& filePath) {
    std::string bytes;
    CXmlResultLog log;
    if (!XmlTextFile::ReadBytes(filePath.toStdString(), bytes, log)) return {};
    std::u16string text;
    DWORD flags = 0;
    XmlTextFile::Decode(bytes, text, flags, log);
    return QString::fromStdU16String(text);
}

// The category elements of `text` that name the regions they are offered in, joined. Each start
// tag is paired with the next end tag after the element before; both searches go on from the end
// tag.
QString ChoosableCategories(const QString& text) {
    QString kept;
    qsizetype startFrom = 0;
    qsizetype endFrom = 0;
    for (;;) {
        const qsizetype start = text.indexOf(kCategoryStart, startFrom);
        if (start < 0) break;
        const qsizetype end = text.indexOf(kCategoryEnd, endFrom);
        if (end < 0) break;
        if (end >= start) {
            const QString element = text.mid(start, end + kCategoryEnd.size() - start);
            if (element.contains(kChoosable)) kept += element;
        }
        startFrom = endFrom = end + kCategoryEnd.size() - 1;
    }
    return kept;
}

}  // namespace

TYouTubeCategories::TYouTubeCategories()
    : m_download(std::make_unique<THttpGet>()),
      m_window(AllocateHWnd(TWndMethod(this, &TYouTubeCategories::WndProc))) {}

TYouTubeCategories::~TYouTubeCategories() {
    m_download->CancelOwner(this);
    DeallocateHWnd(m_window);
}

void TYouTubeCategories::Load(const QString& address, const QString& filePath) {
    m_loaded = false;
    m_address = address;
    m_filePath = filePath;
    try {
        m_download->GetFile(address.toStdString(), {}, this,
                            THttpFileDoneEvent(this, &TYouTubeCategories::FileDone), {}, filePath);
    } catch (...) {
        // A download that cannot be queued leaves the feed not loaded; no event follows.
    }
}

void TYouTubeCategories::FileDone(TObject*, std::uint8_t, const QString&) {
    // A failed download leaves no file (the caller removes the old one), so the list is empty.
    m_loaded = true;
    ParseFile(m_filePath);
    PostMessage(m_window, WM_CATEGORIESLOADED, 0, 0);
}

void TYouTubeCategories::WndProc(TMessage& message) {
    if (message.Msg == WM_CATEGORIESLOADED && OnLoaded) OnLoaded(this);
}

void TYouTubeCategories::ParseFile(const QString& filePath) {
    m_lines.Clear();
    if (!QFileInfo(filePath).isFile()) return;
    m_lines.SetText(FeedText(filePath));
    QString joined;
    for (std::int32_t k = 0; k < m_lines.Count(); ++k) {
        QString line = m_lines.Get(k);
        line.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        m_lines.Put(k, line);
        joined += line;
    }
    const QString kept = ChoosableCategories(joined);
    if (kept.isEmpty()) return;
    m_lines.Clear();
    m_lines.Add(kept);
}

std::int32_t TYouTubeCategories::Count() const {
    std::int32_t count = 0;
    for (std::int32_t k = 0; k < m_lines.Count(); ++k)
        count += static_cast<std::int32_t>(m_lines.Get(k).count(kCategoryStart));
    return count;
}

QString TYouTubeCategories::GetTerm(std::int32_t index) const {
    return AttributeValue(QStringLiteral("term='"), index);
}

QString TYouTubeCategories::GetLabel(std::int32_t index) const {
    return AttributeValue(QStringLiteral("label='"), index);
}

// The text after the `index`-th occurrence of `marker` in the lines, up to the next "'" of its
// line (empty without one).
QString TYouTubeCategories::AttributeValue(const QString& marker, std::int32_t index) const {
    std::int32_t seen = 0;
    for (std::int32_t k = 0; k < m_lines.Count(); ++k) {
        const QString line = m_lines.Get(k);
        for (qsizetype at = line.indexOf(marker); at >= 0; at = line.indexOf(marker, at + 1)) {
            if (seen++ != index) continue;
            const qsizetype from = at + marker.size();
            const qsizetype quote = line.indexOf(QLatin1Char('\''), from);
            return quote < 0 ? QString() : line.mid(from, quote - from);
        }
    }
    return {};
}
