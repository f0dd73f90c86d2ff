#include "FileWriter.h"

#include <cstring>
#include <string_view>

#include "DebugTrace.h"
#include "win/codepage.h"

CFileWriter::CFileWriter(const std::u16string& path) {
    const int error = m_file.Open(win::Utf16ToUtf8(path));
    if (error != 0) {
        DebugTrace(u"CFileWriter::CFileWriter", 0, u"open file[%s] failed.errno[%d]", path.c_str(),
                   error);
        return;
    }
    m_buffer.resize(kBufferSize);
    m_open = true;
}

CFileWriter::~CFileWriter() {
    Close();
}

bool CFileWriter::Send(const void* source, std::size_t n) {
    return m_file.Write({static_cast<const char*>(source), n}) == 0;
}

bool CFileWriter::Flush() {
    if (!m_open) return false;
    const bool sent = m_buffered == 0 || Send(m_buffer.data(), m_buffered);
    // After a failed send the replacement takes nothing more: the bytes are dropped either way,
    // so the buffer always has room for the next ones.
    m_buffered = 0;
    return sent;
}

bool CFileWriter::WriteBytes(const void* source, std::uint32_t n) {
    if (!m_open) return false;
    if (m_buffered + n < kBufferSize) {
        std::memcpy(m_buffer.data() + m_buffered, source, n);
        m_buffered += n;
        return true;
    }
    return Flush() && Send(source, n);
}

bool CFileWriter::PutByte(std::uint8_t byte) {
    if (!m_open) return false;
    m_buffer[m_buffered++] = byte;
    return m_buffered < kBufferSize || Flush();
}

bool CFileWriter::Close() {
    if (!m_open) return false;
    Flush();
    m_open = false;
    m_buffer.clear();
    // After a failed write the replacement refuses to commit and removes its temporary file.
    return m_file.Commit() == 0;
}
