/*
 * Wraps one CXmlDoc and works through its current position: a search moves it, and the getters,
 * setters and RemoveElement then act on the element it stands on. The ByName methods call
 * ResetLevel before they search, while the Next methods, ReadBlob and WriteBlob go on from where
 * the last search left the position. The order of calls therefore decides which of several
 * elements with the same name is read or written.
 */
#include "base/xml/XmlHandle.h"

#include "base/xml/XmlBlob.h"
#include "win/wideformat.h"

namespace {

// The longest 32-bit value, "-2147483648", takes 11 characters, so 16 leave room for it and the
// terminator.
std::u16string DecimalText(INT value) {
    char16_t text[16];
    FormatWideString(text, sizeof text / sizeof text[0], u"%d", value);
    return text;
}

}  // namespace

CXmlHandle::CXmlHandle() : m_doc(std::make_unique<CXmlDoc>()) {}

CXmlHandle::~CXmlHandle() = default;

bool CXmlHandle::NewDocument() {
    return m_doc->SetDocText(kXmlDeclaration);
}

bool CXmlHandle::FindElement(LPCWSTR name) {
    const CXmlDoc::Positions before = m_doc->GetPositions();
    m_doc->ResetLevel();
    if (m_doc->FindElement(name)) return true;
    // A miss puts the old positions back, so a failed lookup does not undo the reset-free walk of
    // a caller using the Next methods. FindElementAt and CountElements do not do this.
    m_doc->SetPositions(before);
    return false;
}

bool CXmlHandle::FindElementAt(LPCWSTR name, int index) {
    if (index < 0) return false;
    m_doc->ResetLevel();
    // The index counts from 0: for index 2 the search runs three times and stops on the third
    // match.
    for (int i = 0; i <= index; ++i)
        if (!m_doc->FindElement(name)) return false;
    return true;
}

int CXmlHandle::CountElements(LPCWSTR name) {
    m_doc->ResetLevel();
    int count = 0;
    while (m_doc->FindElement(name)) ++count;
    return count;
}

int CXmlHandle::CountChildren() {
    CXmlDoc::Positions positions = m_doc->GetPositions();
    // Clearing the child position makes the count start at the first child. It is not put back
    // afterwards, so a walk over the children has to start again.
    positions.child = 0;
    m_doc->SetPositions(positions);
    int count = 0;
    while (m_doc->FindChildElement(nullptr)) ++count;
    return count;
}

std::u16string CXmlHandle::GetElementDataByName(LPCWSTR name) {
    return FindElement(name) ? m_doc->GetDataAt(m_doc->GetCurrentPos()) : std::u16string();
}

// An empty result stands for a missing element as well as for one with empty data.
std::u16string CXmlHandle::GetNextElementData(LPCWSTR name) {
    return m_doc->FindElement(name) ? m_doc->GetDataAt(m_doc->GetCurrentPos()) : std::u16string();
}

std::u16string CXmlHandle::GetElementContent() const {
    return m_doc->GetElementContentAt(m_doc->GetCurrentPos());
}

std::u16string CXmlHandle::GetSubDocument() const {
    return m_doc->GetSubDocumentAt(m_doc->GetCurrentPos());
}

std::u16string CXmlHandle::GetAttribute(LPCWSTR name) const {
    return m_doc->GetAttributeAt(m_doc->GetCurrentPos(), name);
}

bool CXmlHandle::SetAttribute(LPCWSTR name, LPCWSTR value) {
    return m_doc->SetAttributeAt(name, m_doc->GetCurrentPos(), value);
}

bool CXmlHandle::SetIntAttribute(LPCWSTR name, INT value) {
    return SetAttribute(name, DecimalText(value).c_str());
}

// Writes to the next match after the current position and adds a new element only when the search
// finds none.
bool CXmlHandle::SetOrAddData(LPCWSTR name, LPCWSTR text) {
    if (m_doc->FindElement(name)) return m_doc->SetDataAt(text, m_doc->GetCurrentPos());
    return m_doc->AddElement(name, text);
}

bool CXmlHandle::SetElementDataByName(LPCWSTR name, LPCWSTR text) {
    m_doc->ResetLevel();
    return SetOrAddData(name, text);
}

bool CXmlHandle::SetNextElementData(LPCWSTR name, LPCWSTR text) {
    return SetOrAddData(name, text);
}

bool CXmlHandle::SetElementIntByName(LPCWSTR name, INT value) {
    return SetElementDataByName(name, DecimalText(value).c_str());
}

bool CXmlHandle::SetNextElementInt(LPCWSTR name, INT value) {
    return SetNextElementData(name, DecimalText(value).c_str());
}

bool CXmlHandle::RemoveElement() {
    const ElementPos current = m_doc->GetCurrentPos();
    if (!current) return false;
    const ElementPos previous = m_doc->RemoveElementAt(current);
    // The positions are read after the removal, then moved to what RemoveElementAt returned, so
    // that the handle does not stay on the removed element or its children.
    CXmlDoc::Positions positions = m_doc->GetPositions();
    positions.current = previous;
    positions.child = 0;
    m_doc->SetPositions(positions);
    return true;
}

bool CXmlHandle::ReadBlob(LPCWSTR name, BYTE* buffer, DWORD* length) {
    // The pointers are tested before the search, so a null one fails without moving the position.
    if (!buffer || !length || !m_doc->FindElement(name)) return false;
    return DecodeBlobText(m_doc->GetDataAt(m_doc->GetCurrentPos()), buffer, *length);
}

bool CXmlHandle::ReadBlobByName(LPCWSTR name, BYTE* buffer, DWORD* length) {
    m_doc->ResetLevel();
    return ReadBlob(name, buffer, length);
}

bool CXmlHandle::WriteBlob(LPCWSTR name, const BYTE* bytes, DWORD count) {
    std::u16string text;
    // Encoding comes before the search, so bytes that cannot be encoded leave the document as it
    // was.
    if (!name || !EncodeBlobText(bytes, count, text)) return false;
    return SetNextElementData(name, text.c_str());
}

bool CXmlHandle::WriteBlobByName(LPCWSTR name, const BYTE* bytes, DWORD count) {
    m_doc->ResetLevel();
    return WriteBlob(name, bytes, count);
}
