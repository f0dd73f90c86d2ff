/*
 * Puts a character reader and writer for XML on top of an encoded text stream. Reading goes
 * through ReadChar, which counts lines and columns and hands out a character again after UndoRead;
 * characters gathered with AppendToBuffer leave as one string through TakeBuffer. Writing goes
 * through WriteIndent and WriteString, where the indent level and output format decide the layout.
 * The reading state can also be taken over from a recorded TXMLReadState.
 */
#include "kqcontrols/KQXmlTextStream.h"

#include "kqcontrols/KQXmlException.h"

namespace {

constexpr std::size_t kInitialBufferSize = 256;
constexpr std::int32_t kUtf8CodePage = 65001;

// A view into the string's own storage: text must outlive it unchanged.
std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

TXMLTextStream::TXMLTextStream(TStream* stream, std::int32_t codePage, Mode mode)
    : m_text(stream,
             mode == Mode::Read ? TGpTextStream::Access::Read : TGpTextStream::Access::Write,
             codePage, codePage == kUtf8CodePage) {
    m_buffer.reserve(kInitialBufferSize);
}

HRESULT TXMLTextStream::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsSameGuid(iid, IID_IUnknown) && !IsSameGuid(iid, IID_IXMLTextStream))
        return E_NOINTERFACE;
    *out = static_cast<IXMLTextStream*>(this);
    AddRef();
    return S_OK;
}

std::int32_t TXMLTextStream::GetCodePage() {
    return m_text.CodePage();
}

void TXMLTextStream::SetCodePage(std::int32_t codePage) {
    m_text.SetCodePage(codePage);
}

std::uint8_t TXMLTextStream::GetOutputFormat() {
    return m_outputFormat;
}

void TXMLTextStream::SetOutputFormat(std::uint8_t format) {
    m_outputFormat = format;
}

// kTopLevel marks a return from level 1 to 0. Closing tags there still get a line break but no
// spaces, as in the CR LF before "</Root>", while a first tag at plain level 0 gets neither.
void TXMLTextStream::IncreaseIndent() {
    if (m_indent == kTopLevel) m_indent = 0;
    ++m_indent;
}

void TXMLTextStream::DecreaseIndent() {
    --m_indent;
    if (m_indent == 0) m_indent = kTopLevel;
}

void TXMLTextStream::WriteIndent(bool force) {
    // Compact output ignores even a forced break.
    if (m_outputFormat == XML_OUTPUT_COMPACT) return;
    if (force || m_indent > 0) m_text.WriteText(u"\r\n");
    // Two spaces a level: level 2 gives a line break and four spaces.
    if (m_outputFormat == XML_OUTPUT_INDENTED && m_indent > 0 && m_indent != kTopLevel)
        m_text.WriteText(std::u16string(static_cast<std::size_t>(m_indent) * 2, u' '));
}

// Whether a character can be given back is checked only by the next ReadChar, which raises if the
// last one was already a repeat.
void TXMLTextStream::UndoRead() {
    m_pushedBack = true;
}

bool TXMLTextStream::ReadChar(char16_t& character) {
    bool read = true;
    if (m_pushedBack) {
        character = GetPreviousChar();
        m_pushedBack = false;
    } else {
        read = m_text.ReadChar(character);
        if (!read) character = 0;
        m_canPushBack = true;
        m_previousChar = character;
    }
    // Repeated characters count again, since UndoRead leaves the column alone.
    ++m_column;
    if (character == u'\n') {
        ++m_line;
        m_column = 0;
        m_lineStart = m_text.NextIndex();
    }
    return read;
}

// At an early end of input, text keeps what was read so far.
bool TXMLTextStream::ReadString(QString& text, std::int32_t count) {
    text.clear();
    char16_t character = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!ReadChar(character)) return false;
        text += QChar(character);
    }
    return true;
}

void TXMLTextStream::AppendToBuffer(char16_t character) {
    m_buffer.push_back(character);
}

void TXMLTextStream::TakeBuffer(QString& text) {
    text = QString(reinterpret_cast<const QChar*>(m_buffer.data()),
                   static_cast<qsizetype>(m_buffer.size()));
    m_previousBuffer = text;
    m_buffer.clear();
}

std::int32_t TXMLTextStream::BufferLength() {
    return static_cast<std::int32_t>(m_buffer.size());
}

void TXMLTextStream::ClearBuffer() {
    m_buffer.clear();
}

void TXMLTextStream::WriteString(const QString& text) {
    m_text.WriteText(Units(text));
}

char16_t TXMLTextStream::GetPreviousChar() {
    if (!m_canPushBack)
        XMLRaise(XML_DOM_INVALID_CHARACTER, XML_ERROR_INTERNAL,
                 {QStringLiteral("Only one undo level is supported")});
    m_canPushBack = false;
    return m_previousChar;
}

// The underlying stream is already past a pushed-back character, so its encoded bytes come off:
// two for an e-acute in UTF-8.
std::int64_t TXMLTextStream::GetPosition() const {
    const std::int64_t position = m_text.Position();
    return m_pushedBack ? position - m_text.EncodedSize(m_previousChar) : position;
}

void TXMLTextStream::ContinueAfter(const TXMLReadState& state) {
    m_text.SetNextIndex(state.next);
    m_pushedBack = state.pushedBack;
    m_canPushBack = state.canPushBack;
    m_previousChar = state.previousChar;
    m_line = state.line;
    m_column = state.column;
    m_lineStart = state.lineStart;
    m_previousBuffer = state.previousBuffer;
}

// Reads from m_text directly so that the line and column counters stay put, and leaves that stream
// behind the last character read. Empty right after a line break.
QString TXMLTextStream::CurrentLineText() {
    const std::int64_t position = m_text.Position();
    const std::int64_t lineStart = m_text.ByteOffset(m_lineStart);
    QString line;
    if (position <= lineStart) return line;
    m_text.SetPosition(lineStart);
    char16_t character = 0;
    for (std::int32_t i = 0; i < m_column && m_text.ReadChar(character); ++i)
        line += QChar(character);
    return line;
}
