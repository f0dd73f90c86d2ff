// TYouTubeCategories: the video-sharing site's category feed. Load downloads the feed into a file
// through the download service; once the download has ended, whatever its outcome, the file is
// parsed and OnLoaded raised on the main thread. Parsing keeps the category elements a user may
// choose (those naming the regions they are offered in) or, in a feed without such elements,
// every line; Count, GetTerm and GetLabel read the kept text. Everything runs on the main thread.
#pragma once

#include <QString>
#include <memory>

#include "vcl/Handles.h"
#include "vcl/Object.h"
#include "vcl/Strings.h"

class THttpGet;

// Posted to the feed's own window once a download has ended and its file was parsed.
constexpr UINT WM_CATEGORIESLOADED = 8026;

class TYouTubeCategories : public TObject {
public:
    TYouTubeCategories();
    // Cancels the download still pending: its handler is not called afterwards.
    ~TYouTubeCategories() override;
    TYouTubeCategories(const TYouTubeCategories&) = delete;
    TYouTubeCategories& operator=(const TYouTubeCategories&) = delete;

    // Downloads the feed at `address` into `filePath`, then parses it.
    void Load(const QString& address, const QString& filePath);
    // Reads the feed file into Lines (nothing kept when the file does not exist).
    void ParseFile(const QString& filePath);

    std::int32_t Count() const;
    // The machine term (what an upload sends) and the display label of the category at `index`
    // (from 0); empty past the last.
    QString GetTerm(std::int32_t index) const;
    QString GetLabel(std::int32_t index) const;

    // True once a download has ended and its file was parsed; false from the start of each Load.
    bool Loaded() const { return m_loaded; }
    const TStringList& Lines() const { return m_lines; }

    TNotifyEvent OnLoaded;

private:
    void FileDone(TObject* sender, std::uint8_t state, const QString& fileName);
    void WndProc(TMessage& message);
    QString AttributeValue(const QString& marker, std::int32_t index) const;

    TStringList m_lines;
    std::unique_ptr<THttpGet> m_download;
    QString m_address;
    QString m_filePath;
    HWND m_window = nullptr;
    bool m_loaded = false;
};
