// The skin engine: the one component ("SkinEngine", reached through SkinEngine()) that loads the
// skin files of the current skin folder (a preload list at each reload, any other item from the
// file named after it on first use), indexes their items by name, shares the images they name
// and tells registered listeners about each reload, in two stages while the old skin is still
// alive. Files and images are read through a skin reader; TKQFileSkinReader maps names to the
// files of a skin folder and keeps every path it opens inside the skin root folder.
//
//   TSkinItemPart* part = SkinEngine()->FindPart(u"Button"_s, 3);   // "Button(3)"
//
// Everything runs on the main thread.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/KQxmldom.h"
#include "vcl/Component.h"
#include "vcl/Graphics.h"

class TControl;
class TKQSkinEngine;

// Image kinds of TKQSkinReader::LoadImage: kind 1 is the bitmap kind the skin uses; other kinds
// load a resizable picture.
inline constexpr int kSkinImageBitmap = 1;

// One cached image: its name and the picture it owns (a TBitmap, or another TGraphic).
class TSkinImage {
public:
    TSkinImage(const QString& name, std::unique_ptr<TGraphic> graphic);
    const QString& Name() const { return m_name; }
    TGraphic* Graphic() const { return m_graphic.get(); }
    // The picture when it is a bitmap, else nullptr.
    TBitmap* Bitmap() const;

private:
    QString m_name;
    std::unique_ptr<TGraphic> m_graphic;
};

// The image cache: images by name, sorted, names compared without regard to ASCII case; a
// second image under a name already held is freed and the first kept.
class TSkinShareImageList {
public:
    TSkinShareImageList() = default;
    ~TSkinShareImageList() { ++s_changes; }
    TSkinShareImageList(const TSkinShareImageList&) = delete;
    TSkinShareImageList& operator=(const TSkinShareImageList&) = delete;

    int Count() const { return static_cast<int>(m_images.size()); }
    TSkinImage* Find(const QString& name) const;
    // The entry under the name (the new one, or the one already held).
    TSkinImage* Add(const QString& name, std::unique_ptr<TGraphic> graphic);
    void Remove(const QString& name);
    void Clear();
    void Swap(TSkinShareImageList& other);
    // Counts every change to any list's entries: a bitmap found while the count stays the
    // same is still held under its name (image references keep it between draws).
    static std::uint64_t Changes() { return s_changes; }

private:
    inline static std::uint64_t s_changes = 0;

    // The position of the name, or where it would go.
    std::size_t LowerBound(const QString& name) const;
    std::vector<std::unique_ptr<TSkinImage>> m_images;
};

// The skin source the engine reads through. Slot order: EnumSkins, SelectSkin, OpenSkinFile,
// LoadImage.
class TKQSkinReader : public TObject {
public:
    // Called with each skin name; false stops the listing.
    using TEnumSkinProc = std::function<bool(const QString& name)>;

    // The number of skins for which the callback answered true.
    virtual int EnumSkins(const TEnumSkinProc& callback) = 0;
    virtual bool SelectSkin(const QString& name) = 0;
    // The document of a skin file, or empty.
    virtual XmlPtr<IXMLDocument> OpenSkinFile(const QString& name) = 0;
    // The image, or nullptr.
    virtual std::unique_ptr<TGraphic> LoadImage(const QString& name, const QString& type, int kind,
                                                const QString& folder) = 0;
};

// Skins as folders: ProgramFolder/SkinRoot/<skin name>/ holds a skin's XML files and images.
// Names and paths may use '\' for '/'. Every file it opens lies inside the skin root folder:
// the folder that holds the selected skin (SelectSkin), or the skin folder itself when it was
// set by SetSkinFolder; paths leading out of it are refused and traced.
class TKQFileSkinReader : public TKQSkinReader {
public:
    explicit TKQFileSkinReader(TKQSkinEngine* engine);

    TKQSkinEngine* Engine = nullptr;
    QString ProgramFolder;  // the folder of the executable
    QString SkinRoot = QStringLiteral("Skin");
    QString DefaultExt = QStringLiteral("xml");

    const QString& SkinName() const { return m_skinName; }
    const QString& SkinFolder() const { return m_skinFolder; }
    // The folder every opened path must lie inside.
    const QString& RootFolder() const { return m_rootFolder; }

    // The sub-folders of ProgramFolder/SkinRoot in byte order.
    int EnumSkins(const TEnumSkinProc& callback) override;
    // A plain name is ProgramFolder/SkinRoot/name, a name with a separator a path; it becomes
    // the skin folder (and its parent the root) whether it exists or not; whether it exists.
    bool SelectSkin(const QString& name) override;
    XmlPtr<IXMLDocument> OpenSkinFile(const QString& name) override;
    std::unique_ptr<TGraphic> LoadImage(const QString& name, const QString& type, int kind,
                                        const QString& folder) override;
    // A folder differing from the current one (exact text) becomes the skin folder and its own
    // root, and the engine reloads.
    void SetSkinFolder(const QString& path);

    // The path a skin file name opens, or empty when it would leave the root (traced).
    QString SkinFilePath(const QString& name) const;
    // The path an image name declared in a file of `folder` opens, or empty (traced).
    QString ImagePath(const QString& name, const QString& folder) const;

private:
    void ChangeFolder(const QString& folder, const QString& root);
    bool InsideRoot(const QString& path) const;

    QString m_skinName;
    QString m_skinFolder;
    QString m_rootFolder;
};

// Called with (owner, engine, stage) at each reload: stage 0, then stage 1.
using TSkinChangeProc = void (*)(TObject* owner, TKQSkinEngine* engine, int stage);

class TKQSkinEngine : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
public:
    explicit TKQSkinEngine(TComponent* owner);
    ~TKQSkinEngine() override;

    // The language id parts are mapped for (written by the language manager).
    int LangID = 0;

    TKQFileSkinReader* Reader() const { return m_reader.get(); }
    // The skin files every reload loads, in order, without regard to case, no duplicates.
    const QStringList& PreloadList() const { return m_preload; }
    void SetPreloadList(const QStringList& names);
    void AddPreload(const QString& name);
    bool IsDestroying() const { return m_destroying; }

    // The item of that name among the loaded items (an empty name looks up "Default").
    TSkinItem* FindLoadedItem(const QString& name);
    // FindLoadedItem, and on a miss the item from the file named after it. Names that failed
    // are remembered until the next reload; names with a folder part or ".." are refused.
    TSkinItem* FindItem(const QString& name);
    TSkinItemPart* FindPart(const QString& itemName, int partId);

    // Loads a skin file and keeps it when it held an Item element.
    bool LoadSkinFile(const QString& name);
    // Reads a document as the skin file `name`; kept as LoadSkinFile keeps it.
    bool LoadSkinDocument(IXMLDocument* document, const QString& name);
    void PreloadFiles();
    // Replaces every file, item and image by a fresh load of the preload list; listeners are
    // told (stages 0 and 1), then every top-level control that is no listener's owner hears
    // CM_SKINCHANGED down its tree, before the old skin is freed: no control keeps a part of it.
    bool Reload();

    void SetSkinFolder(const QString& path);
    QString GetSkinFolder() const;
    bool SelectSkin(const QString& name);

    // True in both cases; a registered (callback, owner) pair is not added twice.
    bool AddListener(TSkinChangeProc callback, TObject* owner);
    // True when the pair was registered.
    bool RemoveListener(TSkinChangeProc callback, TObject* owner);

    // Puts an image into the cache under the name (an image already held keeps its place).
    void AddImage(const QString& name, std::unique_ptr<TGraphic> image);
    // The bitmap of an image name from the cache, loaded on a miss; nullptr when it cannot be
    // loaded or is not a bitmap.
    TBitmap* GetImage(const QString& name, const QString& type, const QString& folder);

    int FileCount() const { return static_cast<int>(m_files.size()); }
    TSkinFile* File(int index) const { return m_files[std::size_t(index)].get(); }
    int ItemCount() const { return static_cast<int>(m_index.size()); }
    int ImageCount() const { return m_images.Count(); }

    // Told by the item lists of the files.
    void ItemAdded(TSkinItem* item);
    void ItemRemoved(TSkinItem* item);

private:
    struct TListener {
        TSkinChangeProc Callback;
        TObject* Owner;
    };

    std::size_t IndexLowerBound(const QString& name) const;
    void RemoveFileItems(TSkinFile* file);
    bool IsListener(const TObject* owner) const;
    // Sends CM_SKINCHANGED down every top-level control that is no listener's owner.
    void TellUnlistenedWindows();

    std::vector<std::unique_ptr<TSkinFile>> m_files;
    TSkinShareImageList m_images;
    std::vector<TSkinItem*> m_index;  // sorted by name without regard to ASCII case
    QString m_lastName;
    TSkinItem* m_lastItem = nullptr;
    QSet<QString> m_misses;  // names FindItem could not load since the last reload
    std::unique_ptr<TKQFileSkinReader> m_reader;
    QStringList m_preload;
    std::vector<TListener> m_listeners;
    bool m_destroying = false;
};

// The engine of the running program; nullptr outside the TSkinUnits scope (KQSkinUnits.h).
TKQSkinEngine* SkinEngine();

// Splits "Item" or "Item(3)" into item name and part id (0 when missing or not a number);
// false for an empty item name.
bool ParseSkinName(const QString& skinName, QString& itemName, int& partId);
// "Item" for part id 0 or an empty name, else "Item(3)".
QString MakeSkinName(const QString& itemName, int partId);
// Sends CM_SKINCHANGED (family mfToolkit) to the control and then, depth first, to every
// control below it.
void BroadcastSkinChanged(TControl* control);
