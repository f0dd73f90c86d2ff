// CBaseDemux: the subtitle file object behind ISubTitleDemux, shared by the SRT and SSA/ASS
// formats. It owns the item list, the file path, and, while Load or Save runs, the line reader
// over the file's text or the text being written; the format classes supply the reader and the
// writer of their items on top of ReadTextLine and WriteTextLine.
//
// Load reads the whole file (at most kMaxFileBytes) and hands its image to the format's reader;
// Save has the format's writer build the new file's text in memory and then replaces the file in
// one step. The fuzzers drive the same code through LoadFromBytes and SaveToBytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "SubtitleItemList.h"
#include "TextLineReader.h"
#include "base/com/BaseObject.h"
#include "lyricon/SubTitleDemux.h"

class CBaseDemux : public ISubTitleDemux, public CBaseObject {
public:
    static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

    explicit CBaseDemux(std::u16string path);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Load() override;
    HRESULT Save() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetItem(INT index, SubtitleItem** item) override;
    HRESULT AddItem(const SubtitleItem* item) override;
    HRESULT RemoveItem(INT index) override;
    bool ReadLine(WCHAR* buffer) override;
    bool WriteLine(const WCHAR* text) override;

    // Appends the items of a file image, as Load does with the file's bytes.
    void LoadFromBytes(std::string_view bytes);
    // The file image that Save writes.
    std::string SaveToBytes();

protected:
    // The format's reader: reads lines until it is done and appends what it finds.
    virtual void ReadItems() = 0;
    // The format's writer: writes every item.
    virtual void WriteItems() = 0;

    bool ReadTextLine(std::u16string& line);
    // Makes the next ReadTextLine return the line the last one returned.
    void PutBackLine();
    void WriteTextLine(std::u16string_view line);

    // Appends a read item; false when the list is full, and the reader then stops.
    bool AppendItem(SubtitleItemDraft&& item) { return m_items.Append(std::move(item)); }
    CSubtitleItemList& Items() { return m_items; }

private:
    CSubtitleItemList m_items;
    std::u16string m_path;
    std::optional<CTextLineReader> m_reader;  // only while loading
    std::optional<std::string> m_output;      // only while saving
};
