// Filling resource grids (TResView) from the resource library, and the resource player: a second,
// process-wide instance of the object factory's player engine for previews inside a grid.
//
// LoadResourceList appends a manager's resources to a resource list and shows the list in a
// grid; FillResView shows a list in a grid (each grid item bound to its list item, the item's
// kind its Flag, its caption the resource's (an effect's in the program's language), its hint the
// media file's own or the grid's general hint).
//
// The resource player is made by GetResPlayer on first use and freed by FreeResPlayer at program
// end. It keeps the engine (its callback reposts every report to a private window, where an end
// of play starts play again, so a preview loops), the engine's view manager and sound input, and
// one preview record per grid (the grid and the engine view shown in it). The engine calls back
// on its own thread: the callback only posts, and carries no pointer (the engine's data lives
// only during the call); it is cleared before anything else is taken apart. Main thread only
// otherwise.
#pragma once

#include <QPointer>
#include <cstdint>
#include <vector>

#include "base/com/ComPtr.h"
#include "factorion/PlayerInterfaces.h"
#include "factorion/StageInterfaces.h"
#include "vcl/Handles.h"
#include "vcl/Object.h"
#include "views/ResView.h"

class TMoxResourceMgr;
class TResourceList;

// The private window's message: the engine's report code.
inline constexpr UINT WM_RESPLAYERNOTIFY = 3025;

class TResPlayer : public TObject {
public:
    using TObjectFactory = HRESULT (*)(const GUID* clsid, IUnknown* outer, uint32_t context,
                                       const GUID* iid, void** object);

    // Makes the engine through `factory` (the object factory by default); without an engine the
    // player holds only its records and window.
    explicit TResPlayer(TObjectFactory factory = nullptr);
    ~TResPlayer() override;

    IMediaPlayer* Engine() const { return m_engine.Get(); }
    IPlayerViewMgr* ViewManager() const { return m_viewManager.Get(); }
    IAudioInput* AudioInput() const { return m_audioInput.Get(); }
    HWND NotifyWindow() const { return m_window; }

    // Records that `view` previews in `grid`.
    void AddPreview(TResView* grid, IPlayerView* view);
    int PreviewCount() const { return int(m_previews.size()); }
    // Drops the grid's first record and removes its view from the engine (when its index is
    // above 0); nothing for a grid without a record.
    void RemoveView(TResView* grid);

private:
    struct TPreview {
        TResView* Grid;
        ComPtr<IPlayerView> View;
    };
    static INT EngineCallback(void* user, INT code, intptr_t wParam, void* data);
    void WindowProc(TMessage& message);

    ComPtr<IMediaPlayer> m_engine;
    ComPtr<IPlayerViewMgr> m_viewManager;
    ComPtr<IAudioInput> m_audioInput;
    std::vector<TPreview> m_previews;
    HWND m_window = nullptr;
};

// The one resource player, made on first use.
TResPlayer* GetResPlayer();
// Frees the resource player (the program at exit); the next GetResPlayer makes a new one.
void FreeResPlayer();

// Appends a resource item for each resource of the manager, in order (its id the resource's
// name), to `list`, then FillResView. Nothing without a manager or list.
void LoadResourceList(TMoxResourceMgr* manager, TResourceList* list, TResView* grid, bool clear);
// Inside one update of the grid: empties it when `clear`, then adds one item per list item.
void FillResView(TResourceList* list, TResView* grid, bool clear);
// Removes the grid's preview from the resource player, if there is one; any grid may be given.
void ReleaseResViewPreview(TResView* grid);
