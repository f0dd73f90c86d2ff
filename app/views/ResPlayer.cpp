#include "views/ResPlayer.h"

#include <algorithm>
#include <memory>

#include "base/media/StreamInterfaces.h"
#include "core/Global.h"
#include "core/MoxResourceLib.h"
#include "core/ResourceList.h"
#include "factorion/FactorionLoader.h"
#include "kqcontrols/LanguageMgr.h"

namespace {

std::unique_ptr<TResPlayer>& ResPlayerInstance() {
    static std::unique_ptr<TResPlayer> player;
    return player;
}

// The hint of a grid item: a media file's own, else the grid's general one.
QString ResourceHint(TResourceItem* item, TResView* grid) {
    if (auto* file = dynamic_cast<TAVFileResource*>(item->Resource())) return file->GetMediaHint();
    return Translate(grid->Tag() == 1 ? QStringLiteral("INF_ResourceHint")
                                      : QStringLiteral("INF_NormalHint"));
}

// The text a grid item shows: an effect's name in the program's language (the effect manager
// names its effects in English; "INF_Effect" + the effect's number, its own name without that
// text), any other resource's name.
QString ResourceCaption(TResourceBase& resource) {
    auto* effect = dynamic_cast<TEffectResource*>(&resource);
    if (!effect) return resource.GetName();
    return GetLangTextDef(QStringLiteral("INF_Effect") + QString::number(effect->GetEffectId()),
                          effect->GetName());
}

}  // namespace

TResPlayer::TResPlayer(TObjectFactory factory) {
    if (!factory) factory = &CreateFactorionObject;
    if (SUCCEEDED(factory(&CLSID_MediaPlayer, nullptr, 0, &IID_IMediaPlayer, m_engine.PutVoid())) &&
        m_engine) {
        m_engine->SetCallback(&TResPlayer::EngineCallback, this);
        if (FAILED(m_engine->GetViewManager(m_viewManager.Put()))) m_viewManager.Reset();
        m_engine.As(IID_IAudioInput, m_audioInput);
    } else {
        m_engine.Reset();
    }
    m_window = AllocateHWnd(TWndMethod(this, &TResPlayer::WindowProc));
}

// The callback goes first: once SetCallback(null) has returned the engine posts no more.
TResPlayer::~TResPlayer() {
    if (m_engine) m_engine->SetCallback(nullptr, nullptr);
    DeallocateHWnd(std::exchange(m_window, nullptr));
    m_previews.clear();
    m_audioInput.Reset();
    INT count = 0;
    if (m_viewManager && SUCCEEDED(m_viewManager->GetViewCount(&count)))
        for (INT index = count; index >= 1; --index) m_viewManager->RemoveView(index);
    m_viewManager.Reset();
    m_engine.Reset();
}

void TResPlayer::AddPreview(TResView* grid, IPlayerView* view) {
    if (grid) m_previews.push_back({grid, ComPtr<IPlayerView>(view)});
}

void TResPlayer::RemoveView(TResView* grid) {
    const auto found = std::find_if(m_previews.begin(), m_previews.end(),
                                    [grid](const TPreview& each) { return each.Grid == grid; });
    if (found == m_previews.end()) return;
    INT index = 0;
    if (found->View && FAILED(found->View->GetIndex(&index))) index = 0;
    m_previews.erase(found);
    if (index > 0 && m_viewManager) m_viewManager->RemoveView(index);
}

// On the engine's thread: the report goes on to the main thread without the data pointer, which
// is valid only during this call.
INT TResPlayer::EngineCallback(void* user, INT code, intptr_t wParam, void*) {
    auto* player = static_cast<TResPlayer*>(user);
    PostMessage(player->m_window, UINT(code), WPARAM(wParam), 0);
    return 0;
}

void TResPlayer::WindowProc(TMessage& message) {
    if (message.Msg != WM_RESPLAYERNOTIFY) return;
    if (message.WParam == WPARAM(PLAYER_REPORT_END) && m_engine) m_engine->Play();
}

TResPlayer* GetResPlayer() {
    std::unique_ptr<TResPlayer>& player = ResPlayerInstance();
    if (!player) player = std::make_unique<TResPlayer>();
    return player.get();
}

void FreeResPlayer() {
    ResPlayerInstance().reset();
}

void LoadResourceList(TMoxResourceMgr* manager, TResourceList* list, TResView* grid, bool clear) {
    if (!manager || !list) return;
    const INT count = manager->GetCount();
    for (INT index = 0; index < count; ++index) {
        std::unique_ptr<TResourceBase> resource = manager->GetResource(index);
        const QString name = resource ? resource->GetName() : QString();
        list->Add(std::make_unique<TResourceItem>(std::move(resource), name));
    }
    FillResView(list, grid, clear);
}

void FillResView(TResourceList* list, TResView* grid, bool clear) {
    if (!list || !grid) return;
    grid->BeginUpdate();
    struct TUpdate {
        TResView* grid;
        ~TUpdate() { grid->EndUpdate(); }
    } update{grid};
    if (clear) grid->Clear();
    for (TResourceItem* entry : *list) {
        TResItem* item = grid->AddItem(entry->Flag);
        item->SetCaption(entry->Resource() ? ResourceCaption(*entry->Resource()) : entry->Id);
        item->SetHint(ResourceHint(entry, grid));
        item->SetData(entry);
    }
}

void ReleaseResViewPreview(TResView* grid) {
    if (TResPlayer* player = ResPlayerInstance().get()) player->RemoveView(grid);
}
