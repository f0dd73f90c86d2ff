/*
 * Opens the resource library and wraps each known kind of resource manager in a class of its own.
 * The TMoxResourceLib constructor creates the root object, attaches an event listener, initializes
 * the root and hands its managers to WrapManager, which picks the wrapper by type number. A
 * wrapper passes a creation function to its base, so the shared GetResource builds the matching
 * resource class. The destructor detaches the listener before it finalizes and releases the root.
 */
#include "core/MoxResourceLib.h"

#include "asseta/Asseta.h"
#include "core/MoxEvent.h"
#include "core/WideText.h"
#include "kinetra/MotionInterfaces.h"
#include "mediary/Mediary.h"
#include "overlet/OverletInterfaces.h"
#include "patternum/Patternum.h"
#include "scrivel/CaptionInterfaces.h"
#include "vcl/Exceptions.h"

// Neither the constructor nor the destructor of the class sets this pointer; whoever creates the
// library must assign it and clear it.
TMoxResourceLib* ResourceLib = nullptr;

const QString ResourceLibFailureMessage = QStringLiteral(
    "CreateMoxResourceLibInstance fail, Quellary cannot run without its resource library.");

TMoxResourceMgr::TMoxResourceMgr(IMoxResourceMgr* manager, TResourceClass resourceClass)
    : m_manager(manager), m_resourceClass(resourceClass) {}

TMoxResourceMgr::~TMoxResourceMgr() = default;

INT TMoxResourceMgr::GetCount() {
    INT count = 0;
    if (!m_manager || FAILED(m_manager->GetCount(&count))) return 0;
    return count;
}

std::unique_ptr<TResourceBase> TMoxResourceMgr::GetResource(INT index) {
    // The count is asked for anew at each call, so the index is checked against the list's present
    // size. A failed count reads as 0 and refuses every index.
    if (!m_manager || !m_resourceClass || index < 0 || index >= GetCount()) return {};
    ComPtr<IMoxResource> resource;
    if (FAILED(m_manager->GetResource(index, resource.Put())) || !resource) return {};
    return m_resourceClass(resource.Get());
}

TAVFileResourceMgr::TAVFileResourceMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TAVFileResource>),
      m_files(Query<IAVFileResourceMgr>(IID_IAVFileResourceMgr)),
      m_listFile(Query<IMediaListFile>(IID_IMediaListFile)) {}

TAVFileResourceMgr::~TAVFileResourceMgr() = default;

std::unique_ptr<TAVFileResource> TAVFileResourceMgr::OpenFile(const QString& path,
                                                              HRESULT* refusal) {
    // This value stands when the manager offers no file interface. The caller thus gets a failure
    // code with each empty result, and the code of a success as well when it passes refusal.
    HRESULT made = E_FAIL;
    ComPtr<IAVFileResource> resource;
    if (m_files) made = m_files->CreateFromFile(TextToWide(path).c_str(), resource.Put());
    // Success without an object is turned into a failure, so the wrapper below is never built
    // around null.
    if (SUCCEEDED(made) && !resource) made = E_FAIL;
    if (refusal) *refusal = made;
    if (FAILED(made)) return {};
    return std::make_unique<TAVFileResource>(resource.Get());
}

TMediaListFault TAVFileResourceMgr::ListFault() const {
    TMediaListFault fault;
    // Without the list interface the default-constructed fault goes back.
    if (!m_listFile) return fault;
    fault.Path = TextOfCall([this](BSTR* path) { return m_listFile->GetListPath(path); });
    fault.Code = m_listFile->GetListFault(nullptr);
    return fault;
}

TVideoTransMgr::TVideoTransMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TVideoTransResource>) {}

TCaptionMgr::TCaptionMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TCaptionResource>),
      m_captions(Query<IScrivel>(IID_IScrivel)) {}

TCaptionMgr::~TCaptionMgr() = default;

TVideoEffectMgr::TVideoEffectMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TEffectResource>) {}

TMotionResMgr::TMotionResMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TMotionResource>),
      m_motions(Query<IMotionResMgr>(IID_IMotionResMgr)) {}

TMotionResMgr::~TMotionResMgr() = default;

TMaskResourceMgr::TMaskResourceMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TMaskResource>),
      m_masks(Query<IMaskResourceMgr>(IID_IMaskResourceMgr)) {}

TMaskResourceMgr::~TMaskResourceMgr() = default;

TSubPicResourceMgr::TSubPicResourceMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TSubPicResource>),
      m_subPictures(Query<ISubPicResourceMgr>(IID_ISubPicResourceMgr)) {
    // The sub-picture manager can bring a mask manager of its own. It is wrapped here, apart from
    // the one WrapManager may store in the library, and m_maskMgr stays null when there is none.
    ComPtr<IMaskResourceMgr> masks;
    if (m_subPictures && SUCCEEDED(m_subPictures->GetMaskMgr(masks.Put())) && masks)
        m_maskMgr = std::make_unique<TMaskResourceMgr>(masks.Get());
}

TSubPicResourceMgr::~TSubPicResourceMgr() = default;

TKQTemplateMgr::TKQTemplateMgr(IMoxResourceMgr* manager)
    : TMoxResourceMgr(manager, CreateResourceOf<TKQTemplateResource>),
      m_templates(Query<IKQTemplateMgr>(IID_IKQTemplateMgr)) {}

TKQTemplateMgr::~TKQTemplateMgr() = default;

std::unique_ptr<TKQTemplateResource> TKQTemplateMgr::AddTemplateFolder(const QString& folder,
                                                                       HRESULT* refusal) {
    ComPtr<IKQTemplate> added;
    HRESULT result = E_FAIL;
    if (m_templates) {
        const std::u16string wide = TextToWide(folder);
        result = m_templates->AddTemplateFolder(wide.c_str(), added.Put());
    }
    if (refusal) *refusal = result;
    // A wrapper is returned even when the folder was not added; it is then built around whatever
    // the call left, possibly null. Unlike with OpenFile, the returned pointer is no sign of
    // success: the caller has to look at refusal.
    return std::make_unique<TKQTemplateResource>(added.Get());
}

// The default constructor reads this variable when it runs, so a factory assigned beforehand
// supplies the root instead.
TResourceRootFactory ResourceRootFactory = CreateMoxResourceLibInstance;

TMoxResourceLib::TMoxResourceLib() : TMoxResourceLib(ResourceRootFactory) {}

TMoxResourceLib::TMoxResourceLib(TResourceRootFactory createRoot) {
    // Thrown before the listener is attached or the root initialized: the destructor does not run
    // for an object whose constructor throws, so there must be nothing left to detach or finalize.
    if (!createRoot || FAILED(createRoot(m_root.PutVoid())) || !m_root)
        throw Exception(ResourceLibFailureMessage);
    // The listener is in place before Initialize, so events raised during initialization can reach
    // it already. A root without the event interface is accepted and simply goes unheard.
    m_listener = ComPtr<IEventListener>(new MoxEvent::TProjectEventListener);
    if (SUCCEEDED(m_root.As(IID_IEventHandle, m_events)) && m_events)
        m_events->Add(m_listener.Get());
    m_root->Initialize();
    // Starting from 0 means that a GetCount which writes nothing leaves the loop without a turn.
    INT count = 0;
    m_root->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        // A fresh pointer for each turn: it is empty when Put hands it out, and its reference is
        // released at the end of the turn.
        ComPtr<IMoxResourceMgr> manager;
        if (SUCCEEDED(m_root->GetManager(index, manager.Put())) && manager)
            WrapManager(manager.Get());
    }
}

TMoxResourceLib::~TMoxResourceLib() {
    // The source holds no reference to its listeners: this one leaves before it goes.
    if (m_events) m_events->Remove(m_listener.Get());
    m_events.Reset();
    // The root must still be held for this call, so it is released only afterwards. The listener
    // goes last, when nothing can send to it through this object any more.
    m_root->Finalize();
    m_root.Reset();
    m_listener.Reset();
}

void TMoxResourceLib::WrapManager(IMoxResourceMgr* manager) {
    // Each kind has one slot. A second manager of the same type replaces the first wrapper, and a
    // kind the root does not offer leaves its slot null, which users of the slots have to allow
    // for.
    INT type = -1;
    if (FAILED(manager->GetType(&type))) return;
    switch (type) {
        case RESMGR_MEDIA_FILES:
            m_avFiles = std::make_unique<TAVFileResourceMgr>(manager);
            break;
        case RESMGR_TRANSITIONS:
            m_transitions = std::make_unique<TVideoTransMgr>(manager);
            break;
        case RESMGR_CAPTIONS:
            m_captions = std::make_unique<TCaptionMgr>(manager);
            break;
        case RESMGR_EFFECTS:
            m_effects = std::make_unique<TVideoEffectMgr>(manager);
            break;
        case RESMGR_MOTIONS:
            m_motions = std::make_unique<TMotionResMgr>(manager);
            break;
        case RESMGR_SUBPICTURES:
            m_subPictures = std::make_unique<TSubPicResourceMgr>(manager);
            break;
        case RESMGR_MASKS:
            m_masks = std::make_unique<TMaskResourceMgr>(manager);
            break;
        case RESMGR_TEMPLATES:
            m_templates = std::make_unique<TKQTemplateMgr>(manager);
            break;
        default:
            // A type without a wrapper is passed over without an error, so the root may offer more
            // kinds than are handled here.
            break;
    }
}
