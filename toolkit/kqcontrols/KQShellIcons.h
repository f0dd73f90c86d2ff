// The icons the desktop shows for files, and an icon picture that draws at any size.
//
// A file's icon comes from its MIME type (QMimeDatabase, by name and content): the desktop's
// icon theme's icon for the type, else the theme's generic icon of the type, else the
// program's own generic icon for the type's top-level media type (image, video, audio, text,
// folders, anything else). Icons are rendered once per MIME type and size and kept in a cache
// that ClearShellFolderCache empties.
//
// Icon themes and the picture caches are main-thread objects: every function here answers
// none, false or -1 on another thread.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

#include "vcl/Graphics.h"

class TCustomImageList;

// An icon picture: a QIcon with the size it was made at (its Width and Height, 0 x 0 without an
// icon), drawn scaled to whatever rectangle it is given, over what the canvas holds.
class TIconEx : public TGraphic {
public:
    TIconEx() = default;
    TIconEx(const QIcon& icon, QSize size);
    int Width() const override;
    int Height() const override;
    bool Empty() const override { return m_icon.isNull(); }
    TGraphicClass GraphicClass() const override;
    const QIcon& Icon() const { return m_icon; }
    void SetIcon(const QIcon& icon, QSize size);
    // The icon's picture at width x height (ARGB, straight alpha); null when there is no icon or
    // the size is empty.
    QImage Picture(int width, int height) const;
    void Assign(const TPersistent* source) override;
    // A PNG (or any picture Qt reads) becomes the icon at its size; SaveToStream writes a PNG.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

protected:
    void Draw(TCanvas& canvas, const TRect& rect) override;

private:
    QIcon m_icon;
    QSize m_size;
};

// The icon of the file at `path`: the theme's icon for its MIME type, the theme's generic icon
// for it, or the program's generic icon for its top-level type. Null off the main thread, for an
// empty path, and when not even the program's icon is there.
QIcon ShellIconOfFile(const QString& path);

// The file's icon rendered at size x size pixels (from the cache when it was rendered before);
// false, leaving `icon` as it was, when ShellIconOfFile has none or the size is below 1.
bool ExtractShellIcon(const QString& path, int size, QImage& icon);

// The same icon as an icon picture of size x size pixels, for drawing at any rectangle.
bool ExtractShellIcon(const QString& path, int size, TIconEx& icon);

// Empties the cache of rendered icons.
void ClearShellFolderCache();

// The index of the file's icon in the process-wide list of 16 x 16 (small) or 32 x 32 (large)
// icons, adding the icon the first time its MIME type is asked for; -1 for an empty or missing
// path, and off the main thread. Indices stay valid as long as the process runs.
int GetFileSysIconIndex(const QString& path, bool large);

// The process-wide icon lists that GetFileSysIconIndex indexes; null off the main thread.
TCustomImageList* SystemIconList(bool large);
