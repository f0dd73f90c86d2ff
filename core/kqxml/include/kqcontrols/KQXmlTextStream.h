// TXMLTextStream: the character reader and writer through which every node of the document model
// parses and writes itself, for one load or one save. It reads with one character of push-back
// and counts lines and columns for the parse-error record; it collects names and values in an
// output buffer; and it writes text with the indentation of the three output formats.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kqcontrols/KQXmlGpTextStream.h"
#include "kqcontrols/KQXmlRefCount.h"
#include "kqcontrols/KQxmldom.h"

// Where a parser that reads the decoded text itself (TGpTextStream::Decoded) has got to, in the
// terms of the text stream's own reading: the index after the last character taken from the
// text, whether that character is pushed back, the line and column counts (the column counts
// characters read again), the index where the current line starts and the last text taken.
struct TXMLReadState {
    std::size_t next = 0;
    bool pushedBack = false;
    bool canPushBack = false;
    char16_t previousChar = 0;
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::size_t lineStart = 0;
    QString previousBuffer;
};

class TXMLTextStream final : private TXMLRefCounted, public IXMLTextStream {
public:
    enum class Mode : std::uint8_t { Read = 0, Write = 1 };

    // Over a byte stream the caller keeps owning. Writing truncates it first; with code page
    // 65001 a UTF-8 byte-order mark is written.
    TXMLTextStream(TStream* stream, std::int32_t codePage, Mode mode);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    KQXML_REFERENCE_COUNTING

    std::int32_t GetCodePage() override;
    void SetCodePage(std::int32_t codePage) override;
    std::uint8_t GetOutputFormat() override;
    void SetOutputFormat(std::uint8_t format) override;
    void IncreaseIndent() override;
    void DecreaseIndent() override;
    void WriteIndent(bool force) override;
    void UndoRead() override;
    bool ReadChar(char16_t& character) override;
    bool ReadString(QString& text, std::int32_t count) override;
    void AppendToBuffer(char16_t character) override;
    void TakeBuffer(QString& text) override;
    std::int32_t BufferLength() override;
    void ClearBuffer() override;
    void WriteString(const QString& text) override;

    // The last character read, once: a second call without a read in between raises the
    // "Only one undo level is supported" error.
    char16_t GetPreviousChar();
    bool CanGivePreviousChar() const { return m_canPushBack; }
    // The byte position of the next character to read.
    std::int64_t GetPosition() const;
    // The text of the last TakeBuffer.
    const QString& PreviousBuffer() const { return m_previousBuffer; }
    // The current line up to the current column (re-read from the line's start).
    QString CurrentLineText();
    std::int32_t Line() const { return m_line; }
    std::int32_t Column() const { return m_column; }
    // The underlying text stream, for a parser that reads the decoded text itself.
    TGpTextStream& Text() { return m_text; }
    // Continues as if this stream had read what the parser read.
    void ContinueAfter(const TXMLReadState& state);
    // Hands what was written to the byte stream.
    void Flush() { m_text.Flush(); }

private:
    static constexpr std::int32_t kTopLevel = 2147483647;

    TGpTextStream m_text;
    std::vector<char16_t> m_buffer;
    QString m_previousBuffer;
    char16_t m_previousChar = 0;
    bool m_pushedBack = false;
    bool m_canPushBack = false;
    std::int32_t m_indent = -1;
    std::uint8_t m_outputFormat = 0;
    std::int32_t m_column = 0;
    std::int32_t m_line = 0;
    // The index in the decoded text where the current line starts.
    std::size_t m_lineStart = 0;
};
