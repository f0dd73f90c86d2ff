/*
 * Finds skin items by name, loading their files on demand, and swaps the whole skin when the
 * folder changes. A lookup tries the last hit, then a name-sorted index of loaded items, then a
 * skin file of the same name, and remembers names that failed. The reader turns names into paths,
 * refuses those outside the skin's root folder, and calls the engine's Reload when the folder
 * moves. Reload loads the new skin first, then tells listeners and the remaining windows, and
 * frees the old files and images on return. Pointers handed out by lookups therefore have to be
 * resolved again after each reload.
 */
#include "kqcontrols/KQSkinEngine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

#include "journa/Journa.h"
#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/XmlElements.h"
#include "vcl/Controls.h"
#include "vcl/Messages.h"
#include "vcl/PropertyIndex.h"
#include "vcl/SysUtils.h"

namespace {

// Names and paths from skin files may use '\' as the separator.
QString Slashes(QString text) {
    return text.replace(u'\\', u'/');
}

void TraceRefusal(const char16_t* what, const QString& name) {
    WriteTrace(u"[SkinEngine] refused %s: %s", what,
               reinterpret_cast<const char16_t*>(name.utf16()));
}

// An item name that may become a skin file name: no folder part and no "..".
bool IsPlainName(const QString& name) {
    // Any ".." is refused, even inside a name such as "a..b", which is stricter than path rules
    // need but keeps the test simple.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u"..");
}

// The extension of a file name without the dot, empty when it has none.
QString ExtensionOf(const QString& name) {
    // Separators are turned first so that a dot in a folder is not taken for the extension:
    // "v1.2\logo" has none, but read as a single name it would give "2\logo".
    return QFileInfo(Slashes(name)).suffix();
}

}  // namespace

// ---- image cache ----

TSkinImage::TSkinImage(const QString& name, std::unique_ptr<TGraphic> graphic)
    : m_name(name), m_graphic(std::move(graphic)) {}

TBitmap* TSkinImage::Bitmap() const {
    return dynamic_cast<TBitmap*>(m_graphic.get());
}

// Gives the first position whose name is not less than the one asked for, ignoring case. It is
// both the search start and the insert position, so m_images has to stay sorted by CompareText.
std::size_t TSkinShareImageList::LowerBound(const QString& name) const {
    const auto found = std::lower_bound(
        m_images.begin(), m_images.end(), name,
        [](const auto& image, const QString& key) { return CompareText(image->Name(), key) < 0; });
    return std::size_t(found - m_images.begin());
}

TSkinImage* TSkinShareImageList::Find(const QString& name) const {
    const std::size_t position = LowerBound(name);
    if (position < m_images.size() && SameText(m_images[position]->Name(), name))
        return m_images[position].get();
    return nullptr;
}

// The first image under a name wins: when one is held, the graphic passed in is destroyed, the
// held entry is returned and s_changes stays as it was. The list owns the images, so the returned
// pointer lasts until Remove, Clear or the list's end.
TSkinImage* TSkinShareImageList::Add(const QString& name, std::unique_ptr<TGraphic> graphic) {
    const std::size_t position = LowerBound(name);
    if (position < m_images.size() && SameText(m_images[position]->Name(), name))
        return m_images[position].get();
    const auto inserted = m_images.insert(m_images.begin() + std::ptrdiff_t(position),
                                          std::make_unique<TSkinImage>(name, std::move(graphic)));
    ++s_changes;
    return inserted->get();
}

void TSkinShareImageList::Remove(const QString& name) {
    const std::size_t position = LowerBound(name);
    if (position < m_images.size() && SameText(m_images[position]->Name(), name)) {
        m_images.erase(m_images.begin() + std::ptrdiff_t(position));
        ++s_changes;
    }
}

void TSkinShareImageList::Clear() {
    m_images.clear();
    ++s_changes;
}

void TSkinShareImageList::Swap(TSkinShareImageList& other) {
    m_images.swap(other.m_images);
    // A swap changes two lists but is counted once.
    ++s_changes;
}

// ---- file reader ----

TKQFileSkinReader::TKQFileSkinReader(TKQSkinEngine* engine) : Engine(engine) {
    // Qt can only tell the application folder once an application object exists; without one
    // ProgramFolder keeps its initial value.
    if (QCoreApplication::instance()) ProgramFolder = QCoreApplication::applicationDirPath();
}

int TKQFileSkinReader::EnumSkins(const TEnumSkinProc& callback) {
    const QDir root(ProgramFolder + u'/' + Slashes(SkinRoot));
    QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Comparing UTF-8 bytes gives the same order under every locale, with capitals before small
    // letters: "Zeta" comes before "alpha".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    int count = 0;
    for (const QString& name : names) {
        // The name at which the callback stops is not counted: stopping at the third skin answers
        // 2.
        if (!callback(name)) break;
        ++count;
    }
    return count;
}

// A name without a separator is a folder under SkinRoot; one with a separator is taken as a path.
// The root becomes the parent folder, so a skin may also use files of its sibling skins. The
// folder is switched even when it does not exist; the result only reports whether it did.
bool TKQFileSkinReader::SelectSkin(const QString& name) {
    const QString path = Slashes(name);
    const QString folder =
        path.contains(u'/') ? path : ProgramFolder + u'/' + Slashes(SkinRoot) + u'/' + path;
    m_skinName = name;
    const bool exists = QFileInfo(folder).isDir();
    ChangeFolder(folder, QFileInfo(QDir::cleanPath(folder)).path());
    return exists;
}

void TKQFileSkinReader::SetSkinFolder(const QString& path) {
    const QString folder = Slashes(path);
    // Here the folder is its own root, so files beside it are refused, unlike after SelectSkin.
    ChangeFolder(folder, folder);
}

void TKQFileSkinReader::ChangeFolder(const QString& folder, const QString& root) {
    // The root is set before the early return, because the same folder may be chosen again with a
    // different root. It must also be in place before Reload, whose file loads are checked against
    // it.
    m_rootFolder = root.isEmpty() ? QString() : QDir::cleanPath(root);
    if (folder == m_skinFolder) return;
    m_skinFolder = folder;
    if (Engine) Engine->Reload();
}

bool TKQFileSkinReader::InsideRoot(const QString& path) const {
    if (m_rootFolder.isEmpty()) return false;
    // The closing slash keeps the prefix test to whole folder names; without it
    // "/skins/Blue2/a.png" would pass as inside "/skins/Blue".
    const QString root = m_rootFolder.endsWith(u'/') ? m_rootFolder : m_rootFolder + u'/';
    if (!QDir::cleanPath(path).startsWith(root)) return false;
    // A link inside the root may still lead out of it.
    const QFileInfo file(path);
    // A file that does not exist has no canonical path to compare, so the test on the cleaned text
    // decides alone.
    if (!file.exists()) return true;
    const QString canonicalRoot = QFileInfo(m_rootFolder).canonicalFilePath();
    return !canonicalRoot.isEmpty() && file.canonicalFilePath().startsWith(canonicalRoot + u'/');
}

QString TKQFileSkinReader::SkinFilePath(const QString& name) const {
    const QString file = Slashes(name);
    if (file.isEmpty() || m_skinFolder.isEmpty()) return {};
    QString path = QDir::isAbsolutePath(file) ? file : m_skinFolder + u'/' + file;
    // DefaultExt is added only when the name has no suffix; "My.Skin" already counts as having the
    // suffix "Skin" and stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += u'.' + DefaultExt;
    // Cleaning resolves ".." steps before the root test, so "../Other/x" is judged by where it
    // ends up.
    path = QDir::cleanPath(path);
    if (InsideRoot(path)) return path;
    TraceRefusal(u"skin file outside the skin folders", name);
    return {};
}

QString TKQFileSkinReader::ImagePath(const QString& name, const QString& folder) const {
    const QString file = Slashes(name);
    if (file.isEmpty()) return {};
    QString path = file;
    if (!QDir::isAbsolutePath(file)) {
        // Relative names lie in the declaring file's folder, itself relative to the skin folder.
        QString base = Slashes(folder);
        if (!QDir::isAbsolutePath(base)) {
            if (m_skinFolder.isEmpty()) return {};
            // With skin folder "S", folder "sub" and name "a.png" the path is "S/sub/a.png"; an
            // empty folder gives "S/a.png".
            base = base.isEmpty() ? m_skinFolder : m_skinFolder + u'/' + base;
        }
        path = base + u'/' + file;
    }
    path = QDir::cleanPath(path);
    if (InsideRoot(path)) return path;
    TraceRefusal(u"image outside the skin folders", name);
    return {};
}

XmlPtr<IXMLDocument> TKQFileSkinReader::OpenSkinFile(const QString& name) {
    const QString path = SkinFilePath(name);
    if (path.isEmpty()) return {};
    XmlPtr<IXMLDocument> document = LoadXMLDocument(path);
    // A file that is not read whole counts as unreadable.
    if (!WellFormed(document.Get())) return {};
    return document;
}

std::unique_ptr<TGraphic> TKQFileSkinReader::LoadImage(const QString& name, const QString& type,
                                                       int kind, const QString& folder) {
    // An empty path, whether from an empty name or a refusal, ends the same way as a missing file:
    // a null result.
    const QString path = ImagePath(name, folder);
    if (path.isEmpty() || !QFileInfo(path).isFile()) return nullptr;
    const QString imageType = type.isEmpty() ? ExtensionOf(name) : type;
    try {
        // Any kind other than the bitmap one goes to the GP loader, and the type is ignored.
        if (kind != kSkinImageBitmap) return std::unique_ptr<TGraphic>(LoadGPGraphicFromFile(path));
        // The declared type goes before the file's extension. Only "bmp" or no type at all uses
        // the bitmap loader; every other type is handed to the PNG loader.
        if (imageType.isEmpty() || SameText(imageType, QStringLiteral("bmp")))
            return std::unique_ptr<TGraphic>(LoadBitmapFile(path));
        return std::unique_ptr<TGraphic>(LoadPNGFile(path));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---- engine ----

TKQSkinEngine::TKQSkinEngine(TComponent* owner)
    : TComponent(owner),
      m_reader(std::make_unique<TKQFileSkinReader>(this)),
      m_preload{QStringLiteral("Controls")} {}

TKQSkinEngine::~TKQSkinEngine() {
    // Set before the files are freed, so that ItemRemoved calls arriving during the teardown
    // return at once instead of searching the index.
    m_destroying = true;
    m_files.clear();
    m_listeners.clear();
    m_index.clear();
    m_preload.clear();
    m_reader.reset();
    m_images.Clear();
}

void TKQSkinEngine::SetPreloadList(const QStringList& names) {
    m_preload.clear();
    for (const QString& name : names) AddPreload(name);
}

void TKQSkinEngine::AddPreload(const QString& name) {
    // Names differing only in case count as one, so a file is not preloaded twice; the first
    // spelling is kept.
    const bool listed = std::any_of(m_preload.begin(), m_preload.end(),
                                    [&name](const QString& held) { return SameText(held, name); });
    if (!listed) m_preload.append(name);
}

std::size_t TKQSkinEngine::IndexLowerBound(const QString& name) const {
    const auto found = std::lower_bound(
        m_index.begin(), m_index.end(), name,
        [](const TSkinItem* item, const QString& key) { return CompareText(item->Name, key) < 0; });
    return std::size_t(found - m_index.begin());
}

void TKQSkinEngine::ItemAdded(TSkinItem* item) {
    if (m_destroying) return;
    // Inserting at the lower bound puts a new item in front of older ones with the same name, so
    // an index search finds the newest.
    m_index.insert(m_index.begin() + std::ptrdiff_t(IndexLowerBound(item->Name)), item);
}

void TKQSkinEngine::ItemRemoved(TSkinItem* item) {
    if (m_destroying) return;
    // Several items may share a name, so the run of equal names is walked until the very pointer
    // is met. The item must still have the name it was added under, or the search starts in the
    // wrong place.
    for (std::size_t position = IndexLowerBound(item->Name);
         position < m_index.size() && SameText(m_index[position]->Name, item->Name); ++position) {
        if (m_index[position] != item) continue;
        m_index.erase(m_index.begin() + std::ptrdiff_t(position));
        break;
    }
    // The last hit bypasses the index, so it has to be dropped here or the next lookup would
    // return a removed item.
    if (item == m_lastItem) {
        m_lastItem = nullptr;
        m_lastName.clear();
    }
}

TSkinItem* TKQSkinEngine::FindLoadedItem(const QString& name) {
    // The shortcut compares with exact case, so another spelling just takes the index search.
    // Testing m_lastItem first matters because an empty m_lastName would otherwise match an empty
    // name.
    if (m_lastItem && name == m_lastName) return m_lastItem;
    const QString key = name.isEmpty() ? QStringLiteral("Default") : name;
    const std::size_t position = IndexLowerBound(key);
    if (position >= m_index.size() || !SameText(m_index[position]->Name, key)) return nullptr;
    m_lastName = name;
    m_lastItem = m_index[position];
    return m_lastItem;
}

TSkinItem* TKQSkinEngine::FindItem(const QString& name) {
    if (name.isEmpty()) return nullptr;
    // Loaded items are tried before the remembered misses, so an item added after a failed lookup
    // is still found.
    if (TSkinItem* item = FindLoadedItem(name)) return item;
    if (m_misses.contains(name)) return nullptr;
    TSkinItem* item = nullptr;
    if (!IsPlainName(name))
        TraceRefusal(u"item name that is no plain file name", name);
    else if (LoadSkinFile(name))
        item = FindLoadedItem(name);
    // Remembering the miss saves a file access on each further lookup of the same name; Reload
    // forgets the misses, since a new skin may have the item.
    if (!item) m_misses.insert(name);
    return item;
}

TSkinItemPart* TKQSkinEngine::FindPart(const QString& itemName, int partId) {
    const TSkinItem* item = FindItem(itemName);
    return item ? item->GetPart(partId) : nullptr;
}

bool TKQSkinEngine::LoadSkinFile(const QString& name) {
    try {
        const XmlPtr<IXMLDocument> document = m_reader->OpenSkinFile(name);
        return document && LoadSkinDocument(document.Get(), name);
    } catch (const std::exception&) {
        return false;
    }
}

bool TKQSkinEngine::LoadSkinDocument(IXMLDocument* document, const QString& name) {
    if (!document) return false;
    auto file = std::make_unique<TSkinFile>(this);
    try {
        // A file from which Parse gets nothing, or which makes it throw, is never added to m_files
        // and is freed on return.
        if (file->Parse(document->GetDocumentElement().Get(), name) == 0) return false;
    } catch (const std::exception&) {
        return false;
    }
    m_files.push_back(std::move(file));
    return true;
}

void TKQSkinEngine::PreloadFiles() {
    // The loop runs over a copy, so changes to m_preload during a load cannot disturb it. A file
    // that fails to load does not stop the rest.
    for (const QString& name : QStringList(m_preload)) LoadSkinFile(name);
}

bool TKQSkinEngine::Reload() {
    // The old skin stays alive until every listener was told, so parts held by controls can
    // still be painted until they re-resolve.
    std::vector<std::unique_ptr<TSkinFile>> oldFiles;
    oldFiles.swap(m_files);
    for (const auto& file : oldFiles) file->Items.Detach();
    TSkinShareImageList oldImages;
    oldImages.Swap(m_images);
    // The index and the last hit point into the old files, so they are emptied before new items
    // are loaded; lookups then see the new skin only.
    m_index.clear();
    m_lastItem = nullptr;
    m_lastName.clear();
    m_misses.clear();

    PreloadFiles();
    // Every stage 0 call comes before the first stage 1 call, so in stage 1 a listener can rely on
    // the others having been through stage 0.
    for (int stage = 0; stage < 2; ++stage) {
        // A listener may remove itself while it is told.
        for (std::size_t index = 0; index < m_listeners.size(); ++index) {
            // Copied, because the callback may add or remove listeners and so move or free the
            // stored entry.
            const TListener listener = m_listeners[index];
            listener.Callback(listener.Owner, this, stage);
        }
    }
    TellUnlistenedWindows();
    return true;
}

bool TKQSkinEngine::IsListener(const TObject* owner) const {
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [owner](const TListener& listener) { return listener.Owner == owner; });
}

// Skinned windows and frames tell their own controls; a control in any other window (or in none)
// would keep the parts it resolved, and paint them once they are freed with the old skin.
void TKQSkinEngine::TellUnlistenedWindows() {
    // Handling the broadcast may destroy other windows; a QPointer then turns null and the cast
    // below skips it.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) windows.emplace_back(widget);
    for (const QPointer<QWidget>& window : windows) {
        auto* control = dynamic_cast<TControl*>(window.data());
        if (control && !IsListener(control)) BroadcastSkinChanged(control);
    }
}

void TKQSkinEngine::SetSkinFolder(const QString& path) {
    m_reader->SetSkinFolder(path);
}

QString TKQSkinEngine::GetSkinFolder() const {
    return m_reader->SkinFolder();
}

bool TKQSkinEngine::SelectSkin(const QString& name) {
    return m_reader->SelectSkin(name);
}

// A listener is the pair of callback and owner: adding the same pair again changes nothing and
// still answers true, while one owner may register several callbacks. The owner is not owned here
// and must be removed before it dies.
bool TKQSkinEngine::AddListener(TSkinChangeProc callback, TObject* owner) {
    const bool listed =
        std::any_of(m_listeners.begin(), m_listeners.end(), [&](const TListener& listener) {
            return listener.Callback == callback && listener.Owner == owner;
        });
    if (!listed) m_listeners.push_back(TListener{callback, owner});
    return true;
}

bool TKQSkinEngine::RemoveListener(TSkinChangeProc callback, TObject* owner) {
    const auto found =
        std::find_if(m_listeners.begin(), m_listeners.end(), [&](const TListener& listener) {
            return listener.Callback == callback && listener.Owner == owner;
        });
    if (found == m_listeners.end()) return false;
    m_listeners.erase(found);
    return true;
}

void TKQSkinEngine::AddImage(const QString& name, std::unique_ptr<TGraphic> image) {
    m_images.Add(name, std::move(image));
}

TBitmap* TKQSkinEngine::GetImage(const QString& name, const QString& type, const QString& folder) {
    if (TSkinImage* image = m_images.Find(name)) {
        if (TBitmap* bitmap = image->Bitmap()) return bitmap;
        // The entry has to go first, since Add would keep the held non-bitmap image and discard
        // the new one.
        m_images.Remove(name);
    }
    std::unique_ptr<TGraphic> graphic = m_reader->LoadImage(name, type, kSkinImageBitmap, folder);
    // Failures are not remembered, so each further call tries the file again.
    if (!graphic) return nullptr;
    // The cache keeps ownership of the bitmap; callers must not free it.
    return m_images.Add(name, std::move(graphic))->Bitmap();
}

// ---- skin names ----

bool ParseSkinName(const QString& skinName, QString& itemName, int& partId) {
    // "Button(3,1)" gives "Button" and 3, reading stops at the comma; "Button" alone gives part 0.
    // A missing closing bracket is accepted, so "Button(3" also gives 3. "(3)" has no item name
    // and answers false.
    const qsizetype open = skinName.indexOf(u'(');
    itemName = open < 0 ? skinName : skinName.left(open);
    partId = 0;
    if (open >= 0) {
        const QString rest = skinName.mid(open + 1);
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u')' && rest[end] != u',') ++end;
        ParseSkinInteger(rest.left(end), partId);
    }
    return !itemName.isEmpty();
}

QString MakeSkinName(const QString& itemName, int partId) {
    // Part 0 is what ParseSkinName assumes without brackets, so leaving it out still reads back
    // the same.
    if (partId == 0 || itemName.isEmpty()) return itemName;
    return QStringLiteral("%1(%2)").arg(itemName).arg(partId);
}

void BroadcastSkinChanged(TControl* control) {
    if (!control) return;
    // A control gets the message before its children do, and the child count is read again on each
    // turn because handling it may change the children.
    control->Perform(CM_SKINCHANGED, 0, 0, mfToolkit);
    const auto* parent = dynamic_cast<TWinControl*>(control);
    if (!parent) return;
    for (int index = 0; index < parent->ControlCount(); ++index)
        BroadcastSkinChanged(parent->Controls(index));
}
