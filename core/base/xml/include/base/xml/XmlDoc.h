// CXmlDoc: the XML document of every editing library. It keeps the whole document as one UTF-16
// text and, beside it, an index of the elements found in that text; there are no node objects.
// Reading a value finds its element in the index and slices the text; an edit replaces a stretch
// of the text and shifts the records that follow, so the index always matches the text. The
// records of removed elements are kept on a free list and taken first by new elements, so a long
// editing session reuses the index instead of growing it; a position kept past the removal of its
// element may therefore come to name a new one.
//
// Resource code reaches a document through CXmlHandle (one read or write of a file or text).
// Navigation works on three positions: the parent whose children are visited, the current element
// and the current child of the current element (0 = none / the top level). Names match exactly,
// upper and lower case differ. The parser never stops at an error: it records it in the result
// log, marks the document ill-formed and goes on, so navigation works on broken text too.
//
// Files: LoadFile/ReadTextFile read a whole file (byte-order mark, declared encoding, UTF-8
// detection, the ANSI code page Windows-1252 as the last resort); WriteTextFile writes the text
// in the encoding the document's flags or its declaration choose, through a temporary file in the
// same folder that is renamed over the old one. One document is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/xml/XmlElementIndex.h"
#include "base/xml/XmlResultLog.h"
#include "win/comlite.h"

// Document flags: how the file the text came from (or goes to) is encoded.
inline constexpr DWORD XML_DOC_UTF16LE_BOM = 0x01;
inline constexpr DWORD XML_DOC_UTF8_BOM = 0x04;
inline constexpr DWORD XML_DOC_UTF16BE_BOM = 0x80;
inline constexpr DWORD XML_DOC_BOM_FLAGS =
    XML_DOC_UTF16LE_BOM | XML_DOC_UTF8_BOM | XML_DOC_UTF16BE_BOM;

// The text a fresh document starts with.
inline constexpr const char16_t* kXmlDeclaration =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// What kept a file from loading as a well-formed document, as the result log tells it.
enum class XmlLoadFault {
    None,           // the document is well formed
    TooLarge,       // the file is larger than the most a document reads (XmlTextFile)
    Unreadable,     // the file cannot be read: missing, not a regular file, not allowed
    Empty,          // the file holds nothing but white space
    CutShort,       // the text ends inside a tag, before the end tags of open elements or, after
                    // nothing but the prolog (a declaration, comments), before its root element
    NotWellFormed,  // anything else: not XML, or XML broken in the middle
};

class CXmlDoc {
public:
    // Longest text a document holds (offsets are 32-bit).
    static constexpr std::size_t kMaxTextLength = 0x3FFFFFFF;

    explicit CXmlDoc(LPCWSTR text = nullptr);
    ~CXmlDoc();
    CXmlDoc(const CXmlDoc&) = delete;
    CXmlDoc& operator=(const CXmlDoc&) = delete;

    // --- text model and parser ---

    // Replaces the text (null: an empty document), clears the log and parses.
    bool SetDocText(LPCWSTR text);
    // The same for a string object, which may be moved in.
    bool SetDocString(std::u16string text);
    const std::u16string& GetDocText() const { return m_text; }

    // Rebuilds the index from the text; returns IsWellFormed.
    bool Parse();
    // No parse error, a root element, and nothing beside it.
    bool IsWellFormed() const;

    // --- navigation ---

    // The next element at the current level whose tag matches `name` (null or empty: any),
    // after the current element (from the first one when none is current). `name` may carry a
    // bracketed predicate or further "/" steps; only its first name is compared, and a name that
    // starts with "/" or breaks that syntax finds nothing. On success it becomes current.
    bool FindElement(LPCWSTR name);
    // The same among the children of the current element, after the current child.
    bool FindChildElement(LPCWSTR name);
    // The current element becomes the parent; false when no element is current.
    bool EnterElement();
    // The parent becomes current again; false at the top level.
    bool LeaveElement();
    void ResetLevel() { m_current = m_child = 0; }
    void ResetAll() { m_parent = m_current = m_child = 0; }

    // The three positions together, to put back after a search that failed.
    struct Positions {
        ElementPos parent;
        ElementPos current;
        ElementPos child;
    };
    Positions GetPositions() const { return {m_parent, m_current, m_child}; }
    // Ignored unless each position is 0 or names a live element.
    void SetPositions(const Positions& positions);

    ElementPos GetParentPos() const { return m_parent; }
    ElementPos GetCurrentPos() const { return m_current; }
    ElementPos GetChildPos() const { return m_child; }

    // --- reading ---

    std::u16string GetTagNameAt(ElementPos pos) const;
    std::u16string GetTagName() const { return GetTagNameAt(m_current); }
    // Character data, unescaped: text and CDATA of an element without child elements.
    std::u16string GetDataAt(ElementPos pos) const;
    // An attribute's value, unescaped; empty when absent.
    std::u16string GetAttributeAt(ElementPos pos, LPCWSTR name) const;
    // The name of the current element's n-th attribute (0-based); empty when there are fewer.
    std::u16string GetAttributeName(int n) const;
    // The text between the start and end tags as stored.
    std::u16string GetElementContentAt(ElementPos pos) const;
    // The element's text with its tags, plus the whitespace after it up to a "<" or the end.
    std::u16string GetSubDocumentAt(ElementPos pos) const;

    // The record of a live element (freed and unknown positions give false).
    bool GetRecord(ElementPos pos, ElementRecord& record) const;
    std::uint32_t GetIndexCapacity() const { return m_index.Capacity(); }

    // --- result log ---

    void AddResultEntry(std::u16string_view event, std::u16string_view text, unsigned flags,
                        std::int64_t number, std::int64_t number2) {
        m_log.Add(event, text, flags, number, number2);
    }
    const std::u16string& GetResultLog() const { return m_log.Text(); }
    std::u16string GetResultText() const { return m_log.ReadableText(); }
    // Why the last LoadFile gave no well-formed document; None when it did.
    XmlLoadFault GetLoadFault() const;
    // Where the text first breaks the rules of a well-formed document, as the parse found it: the
    // earliest place the log's errors name (an element left without its end tag by where it
    // starts, the root by where it was left), else the start of an element beside the root; -1
    // when the document is well formed or no place is known.
    std::int32_t GetFaultOffset() const;
    // The line of the text that holds `offset` (1 for the first; lines end at line feeds).
    std::int32_t LineAt(std::int32_t offset) const;
    // The error number of the last LoadFile or SaveFile that could not read or write its file
    // (ENOENT, EISDIR, EINVAL for a file that is not regular, ENOSPC, ...); 0 when it could.
    int GetFileError() const;

    // --- files ---

    DWORD GetDocFlags() const { return m_flags; }
    void SetDocFlags(DWORD flags) { m_flags = flags & XML_DOC_BOM_FLAGS; }

    // Reads the file into the text and parses it. False when the file could not be read (the
    // document is then empty and the log holds the file error) or the text is not well formed.
    bool LoadFile(LPCWSTR path);
    // Reads the bytes of a file already in memory exactly as LoadFile reads the file's bytes.
    // False when the text is not well formed.
    bool LoadBytes(std::string_view bytes);
    // Writes the document text to `path` with the document's flags; false on a file error.
    bool SaveFile(LPCWSTR path);

    // Reads a whole file into `text`. `flags` (optional) gives and receives the document flags;
    // `log` (optional) receives the result-log entries of the read. True when the file was read.
    static bool ReadTextFile(LPCWSTR path, std::u16string& text, DWORD* flags, std::u16string* log);
    // Writes `text` whole, in the encoding the flags (byte-order mark) or the text's declaration
    // choose; the old file is replaced only when the new one is complete. True when written.
    static bool WriteTextFile(LPCWSTR path, std::u16string_view text, DWORD* flags,
                              std::u16string* log);

    // --- editing ---

    // A new element after the current one, or as the last child of the parent when none is
    // current (at the end of the text at the top level). Null or empty data writes "<name/>".
    // It becomes current. False for a name that cannot be written as an element name.
    bool AddElement(LPCWSTR name, LPCWSTR data);
    // Replaces the character data of an element without child elements (escaped).
    bool SetDataAt(LPCWSTR text, ElementPos pos);
    // Replaces or adds an attribute of the element's start tag (escaped).
    bool SetAttributeAt(LPCWSTR name, ElementPos pos, LPCWSTR value);
    // Replaces everything between the current element's tags by `markup` and indexes it. False
    // when no element is current or the markup is not well formed (it is inserted all the same).
    bool SetElementContent(LPCWSTR markup);
    // Inserts a fragment after (or before) the current element at the current level; with none
    // current, after the level's last element (before its first). The first inserted element
    // becomes current. True when the fragment is exactly one well-formed element.
    bool AddSubDocument(LPCWSTR markup, bool before);
    // Removes an element with its content and the whitespace after it up to a "<" or the end.
    // Returns the previous sibling (0 for a first child or when nothing was removed).
    ElementPos RemoveElementAt(ElementPos pos);

private:
    // Takes the text of a file's bytes (none when the file could not be read) with the log of
    // reading them, and parses it.
    bool LoadRead(bool read, std::string_view bytes, CXmlResultLog log);

    // An element whose end tag the parser has not met yet.
    struct OpenElement {
        ElementPos pos;
        std::int32_t nameStart;
        std::int32_t nameLength;
    };

    bool IsLive(ElementPos pos) const {
        return pos != 0 && pos < m_nextFree && !(m_index[pos].flags & XML_RECORD_FREED);
    }
    ElementPos NewRecord();
    void FreeRecord(ElementPos pos);
    ElementPos ParseElements(ElementPos under, std::u16string_view text);
    void CloseUnended(std::u16string_view text, const std::vector<OpenElement>& open,
                      std::size_t from, ElementPos under, std::int32_t offset2);
    void LinkChain(ElementPos parent, ElementPos after, ElementPos first, ElementPos last);
    void UnlinkElement(ElementPos pos);
    template <class Visit>
    void ForEachDescendant(ElementPos top, Visit visit);
    void FreeDescendants(ElementPos pos);
    ElementPos LastChild(ElementPos parent) const;
    ElementPos PreviousSibling(ElementPos pos) const;
    ElementPos FindSibling(ElementPos from, LPCWSTR name) const;
    std::u16string_view TagNameView(const ElementRecord& record) const;
    std::u16string_view ContentView(const ElementRecord& record) const;

    bool ReplaceText(std::int32_t offset, std::int32_t removed, std::u16string_view inserted,
                     ElementPos container);
    std::int32_t InsertMarkup(std::u16string_view markup, ElementPos parent, ElementPos sibling,
                              bool before, bool lineBreaks);
    std::int32_t ReplaceContent(ElementPos pos, std::u16string_view content);
    std::int32_t EmptyTagSlashes(const ElementRecord& record) const;
    // Moves the elements below `top` (a fragment parsed on its own) by `delta` characters.
    void ShiftDescendants(ElementPos top, std::int32_t delta);
    void KeepPositionsLive(ElementPos parent, ElementPos previous);
    bool HasRoomFor(std::size_t added) const;

    std::u16string m_text;
    CXmlResultLog m_log;
    ElementPos m_parent = 0;
    ElementPos m_current = 0;
    ElementPos m_child = 0;
    std::uint32_t m_nextFree = 1;  // the first record never used since the last parse
    ElementPos m_freed = 0;        // the last record freed since then, 0 when none
    DWORD m_flags = 0;
    CXmlElementIndex m_index;
};
