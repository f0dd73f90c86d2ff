// CXmlHandle: what resource code holds while it reads or writes one XML file or text. It owns one
// CXmlDoc (an empty, parsed document at first) and offers the operations the libraries use, each
// a short sequence of document operations.
//
// A reader loads a file, checks IsWellFormed, finds the root, enters it and reads child values by
// name; a writer starts with NewDocument, adds the root, enters it, sets child values by name and
// saves. Operations named ...ByName and FindElement/FindElementAt/CountElements first put the
// level back before its first element (the parent is kept); the Next... operations go on after
// the current element. Failures answer false or an empty text and leave the positions alone. A
// handle lives for one read or write on one thread and is never copied.
#pragma once

#include <memory>
#include <string>

#include "base/xml/XmlDoc.h"

class CXmlHandle {
public:
    CXmlHandle();
    ~CXmlHandle();
    CXmlHandle(const CXmlHandle&) = delete;
    CXmlHandle& operator=(const CXmlHandle&) = delete;

    // The document itself, for the operations that work on it directly.
    CXmlDoc& Doc() { return *m_doc; }
    const CXmlDoc& Doc() const { return *m_doc; }

    // The text becomes the XML declaration and CR LF; false (there is no root yet).
    bool NewDocument();
    bool SetDocText(LPCWSTR text) { return m_doc->SetDocText(text); }
    bool SetDocString(std::u16string text) { return m_doc->SetDocString(std::move(text)); }
    const std::u16string& GetDocText() const { return m_doc->GetDocText(); }
    bool LoadFile(LPCWSTR path) { return m_doc->LoadFile(path); }
    bool LoadBytes(std::string_view bytes) { return m_doc->LoadBytes(bytes); }
    bool SaveFile(LPCWSTR path) { return m_doc->SaveFile(path); }
    bool IsWellFormed() const { return m_doc->IsWellFormed(); }
    std::u16string GetResultText() const { return m_doc->GetResultText(); }

    bool FindElement(LPCWSTR name = nullptr);
    bool FindNextElement(LPCWSTR name) { return m_doc->FindElement(name); }
    // The index-th (0-based) element of that name at the level; on failure the last namesake
    // found stays current.
    bool FindElementAt(LPCWSTR name, int index);
    // Counts the level's elements of that name; the last one stays current.
    int CountElements(LPCWSTR name);
    // Counts the current element's children; the last one stays the child position.
    int CountChildren();
    bool EnterElement() { return m_doc->EnterElement(); }
    bool LeaveElement() { return m_doc->LeaveElement(); }
    void ResetLevel() { m_doc->ResetLevel(); }
    void ResetAll() { m_doc->ResetAll(); }

    std::u16string GetTagName() const { return m_doc->GetTagName(); }
    std::u16string GetElementDataByName(LPCWSTR name);
    std::u16string GetNextElementData(LPCWSTR name);
    std::u16string GetElementContent() const;
    std::u16string GetSubDocument() const;
    std::u16string GetAttribute(LPCWSTR name) const;
    std::u16string GetAttributeName(int index) const { return m_doc->GetAttributeName(index); }

    bool SetAttribute(LPCWSTR name, LPCWSTR value);
    bool SetIntAttribute(LPCWSTR name, INT value);
    // Sets the data of the level's first element of that name, or adds such an element after the
    // current one (after the level's last element, since the level was reset). The element set
    // or added becomes current. False for an element with child elements.
    bool SetElementDataByName(LPCWSTR name, LPCWSTR text);
    // The same for the next element of that name after the current one.
    bool SetNextElementData(LPCWSTR name, LPCWSTR text);
    bool SetElementIntByName(LPCWSTR name, INT value);
    bool SetNextElementInt(LPCWSTR name, INT value);
    bool SetElementContent(LPCWSTR markup) { return m_doc->SetElementContent(markup); }
    bool AddSubDocument(LPCWSTR markup) { return m_doc->AddSubDocument(markup, false); }
    bool InsertSubDocument(LPCWSTR markup) { return m_doc->AddSubDocument(markup, true); }
    // Removes the current element; its previous sibling becomes current.
    bool RemoveElement();

    // Binary data as zlib-compressed base64 text. ReadBlob takes the next element of that name
    // after the current one and restores its bytes into `buffer`: `length` gives the capacity and
    // receives the bytes produced. False when the element is missing, the buffer is too small or
    // the data is damaged; an empty element gives 0 bytes and true.
    bool ReadBlob(LPCWSTR name, BYTE* buffer, DWORD* length);
    bool ReadBlobByName(LPCWSTR name, BYTE* buffer, DWORD* length);
    // Stores `count` bytes as the data of the next element of that name (added when missing).
    bool WriteBlob(LPCWSTR name, const BYTE* bytes, DWORD count);
    bool WriteBlobByName(LPCWSTR name, const BYTE* bytes, DWORD count);

private:
    bool SetOrAddData(LPCWSTR name, LPCWSTR text);

    std::unique_ptr<CXmlDoc> m_doc;
};
