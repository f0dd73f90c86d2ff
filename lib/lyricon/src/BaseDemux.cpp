/*
 * Carries the calls on a subtitle object to its item list and its file. Load and Save move whole
 * file images between disk and memory, and the format's ReadItems and WriteItems work through an
 * image line by line. Between them stand m_reader and m_output, which exist only during that work,
 * so ReadLine and WriteLine answer false at other times. GuardedCall keeps exceptions from leaving
 * the calls that can allocate.
 */
#include "BaseDemux.h"

#include <algorithm>

#include "SubtitleText.h"
#include "base/com/FixedText.h"
#include "win/codepage.h"
#include "win/filecontents.h"
#include "win/guard.h"

CBaseDemux::CBaseDemux(std::u16string path) : m_path(std::move(path)) {}

HRESULT CBaseDemux::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out,
                                {{IID_ISubTitleDemux, static_cast<ISubTitleDemux*>(this)}});
}

HRESULT CBaseDemux::Load() {
    return win::GuardedCall([&] {
        std::string bytes;
        if (win::ReadFileContents(win::Utf16ToUtf8(m_path), kMaxFileBytes, bytes) != 0)
            return E_FAIL;
        LoadFromBytes(bytes);
        return S_OK;
    });
}

HRESULT CBaseDemux::Save() {
    return win::GuardedCall([&] {
        // The text is complete before the file is touched, so an exception in WriteItems leaves
        // the old file as it was.
        const std::string bytes = SaveToBytes();
        return win::ReplaceFileContents(win::Utf16ToUtf8(m_path), bytes) == 0 ? S_OK : E_FAIL;
    });
}

HRESULT CBaseDemux::GetCount(INT* count) {
    if (!count) return E_FAIL;
    *count = m_items.Count();
    return S_OK;
}

HRESULT CBaseDemux::GetItem(INT index, SubtitleItem** item) {
    if (!item) return E_FAIL;
    SubtitleItem* stored = m_items.At(index);
    // An index without an item fails and leaves the caller's pointer as it was.
    if (!stored) return E_FAIL;
    *item = stored;
    return S_OK;
}

HRESULT CBaseDemux::AddItem(const SubtitleItem* item) {
    if (!item) return E_FAIL;
    return win::GuardedCall([&] { return m_items.AppendCopy(*item); });
}

HRESULT CBaseDemux::RemoveItem(INT index) {
    return m_items.RemoveAt(index) ? S_OK : E_FAIL;
}

bool CBaseDemux::ReadLine(WCHAR* buffer) {
    if (!buffer || !m_reader) return false;
    // The caller's buffer must hold 1024 units: it is cleared whole even when no line is left to
    // read.
    std::fill_n(buffer, kSubtitleRunTextUnits, u'\0');
    return win::GuardedCall(false, [&] {
        std::u16string line;
        if (!ReadTextLine(line)) return false;
        StoreFixedText(line, buffer, kSubtitleRunTextUnits);
        return true;
    });
}

bool CBaseDemux::WriteLine(const WCHAR* text) {
    if (!m_output) return false;
    return win::GuardedCall(false, [&] {
        WriteTextLine(text ? std::u16string_view(text) : std::u16string_view());
        return true;
    });
}

void CBaseDemux::LoadFromBytes(std::string_view bytes) {
    m_reader.emplace(bytes);
    try {
        ReadItems();
    } catch (...) {
        // Without this reset ReadLine would go on answering after a failed load. Items appended
        // before the exception stay in the list.
        m_reader.reset();
        throw;
    }
    m_reader.reset();
}

std::string CBaseDemux::SaveToBytes() {
    m_output.emplace();
    try {
        WriteItems();
    } catch (...) {
        m_output.reset();
        throw;
    }
    std::string bytes = std::move(*m_output);
    m_output.reset();
    return bytes;
}

bool CBaseDemux::ReadTextLine(std::u16string& line) {
    return m_reader && m_reader->ReadLine(line);
}

void CBaseDemux::PutBackLine() {
    if (m_reader) m_reader->PutBack();
}

void CBaseDemux::WriteTextLine(std::u16string_view line) {
    if (!m_output) return;
    // Saved text is UTF-8 with CRLF after each line, whatever line ends the loaded file had.
    m_output->append(win::Utf16ToUtf8(line));
    m_output->append("\r\n");
}
