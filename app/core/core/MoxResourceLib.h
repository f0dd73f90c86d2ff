// The program's binding to the resource library root (Asseta): TMoxResourceLib creates and
// initialises the one root at start-up, listens to its events, and wraps each manager it offers,
// by its type code, in a small class that hands the manager's resources out as the program's
// resource classes (KQResource.h). The application object creates it (the global ResourceLib)
// after the data folder and frees it at exit; every resource a wrapper hands out belongs to the
// caller. Main thread only.
#pragma once

#include <QString>
#include <memory>

#include "base/com/ComPtr.h"
#include "base/resource/ResourceInterfaces.h"
#include "core/KQResource.h"

struct IAVFileResourceMgr;
struct IMediaListFile;
struct IScrivel;
struct IMotionResMgr;
struct ISubPicResourceMgr;
struct IMaskResourceMgr;
struct IKQTemplateMgr;
struct IMoxResourceLib;

// The base of the wrappers: one manager and the resource class its resources become.
class TMoxResourceMgr : public TObject {
public:
    TMoxResourceMgr(IMoxResourceMgr* manager, TResourceClass resourceClass);
    ~TMoxResourceMgr() override;

    INT GetCount();  // 0 without a manager
    // A new resource object over resource `index`; none without a manager or resource class,
    // for an index outside 0 .. count - 1, or when the manager refuses or gives nothing.
    std::unique_ptr<TResourceBase> GetResource(INT index);

    IMoxResourceMgr* Manager() const { return m_manager.Get(); }

protected:
    // The manager's `iid` interface, or none.
    template <class T>
    ComPtr<T> Query(REFIID iid) const {
        ComPtr<T> typed;
        if (m_manager) m_manager->QueryInterface(iid, typed.PutVoid());
        return typed;
    }

private:
    ComPtr<IMoxResourceMgr> m_manager;
    TResourceClass m_resourceClass;
};

// The media list file, and why it could not be read when the manager was initialised: a
// MEDIARY_E_LIST_ code of mediary/Mediary.h, or S_OK when it was read or is new.
struct TMediaListFault {
    HRESULT Code = S_OK;
    QString Path;
};

class TAVFileResourceMgr : public TMoxResourceMgr {
public:
    explicit TAVFileResourceMgr(IMoxResourceMgr* manager);
    ~TAVFileResourceMgr() override;
    // The media-file resource for a file (not put into the list); none when the manager refuses,
    // gives nothing or has no media-file interface, with the manager's reason in `refusal` (when
    // given; E_FAIL when it names none).
    std::unique_ptr<TAVFileResource> OpenFile(const QString& path, HRESULT* refusal = nullptr);
    // Why the media list could not be read (S_OK without a manager that tells).
    TMediaListFault ListFault() const;

private:
    ComPtr<IAVFileResourceMgr> m_files;
    ComPtr<IMediaListFile> m_listFile;
};

class TVideoTransMgr : public TMoxResourceMgr {
public:
    explicit TVideoTransMgr(IMoxResourceMgr* manager);
};

class TCaptionMgr : public TMoxResourceMgr {
public:
    explicit TCaptionMgr(IMoxResourceMgr* manager);
    ~TCaptionMgr() override;
    IScrivel* Captions() const { return m_captions.Get(); }

private:
    ComPtr<IScrivel> m_captions;
};

class TVideoEffectMgr : public TMoxResourceMgr {
public:
    explicit TVideoEffectMgr(IMoxResourceMgr* manager);
};

class TMotionResMgr : public TMoxResourceMgr {
public:
    explicit TMotionResMgr(IMoxResourceMgr* manager);
    ~TMotionResMgr() override;
    IMotionResMgr* Motions() const { return m_motions.Get(); }

private:
    ComPtr<IMotionResMgr> m_motions;
};

class TMaskResourceMgr : public TMoxResourceMgr {
public:
    explicit TMaskResourceMgr(IMoxResourceMgr* manager);
    ~TMaskResourceMgr() override;
    IMaskResourceMgr* Masks() const { return m_masks.Get(); }

private:
    ComPtr<IMaskResourceMgr> m_masks;
};

class TSubPicResourceMgr : public TMoxResourceMgr {
public:
    explicit TSubPicResourceMgr(IMoxResourceMgr* manager);
    ~TSubPicResourceMgr() override;
    ISubPicResourceMgr* SubPictures() const { return m_subPictures.Get(); }
    // The sub-picture manager's own mask manager, wrapped; none when it gives none.
    TMaskResourceMgr* MaskMgr() const { return m_maskMgr.get(); }

private:
    ComPtr<ISubPicResourceMgr> m_subPictures;
    std::unique_ptr<TMaskResourceMgr> m_maskMgr;
};

class TKQTemplateMgr : public TMoxResourceMgr {
public:
    explicit TKQTemplateMgr(IMoxResourceMgr* manager);
    ~TKQTemplateMgr() override;
    // Registers one theme folder with the template manager and wraps what it answers: a refused
    // folder gives a resource object over nothing. `refusal` (when given) receives the manager's
    // answer, a PATTERNUM_E_ code (patternum/Patternum.h) for a folder it refused.
    std::unique_ptr<TKQTemplateResource> AddTemplateFolder(const QString& folder,
                                                           HRESULT* refusal = nullptr);

private:
    ComPtr<IKQTemplateMgr> m_templates;
};

// The message of the exception a failing root raises (start-up ends with it).
extern const QString ResourceLibFailureMessage;

// Makes the resource library root (as Asseta's CreateMoxResourceLibInstance does).
using TResourceRootFactory = HRESULT (*)(void** root);
// The factory the program's resource library uses (CreateMoxResourceLibInstance); tests of the
// start-up put their own here.
extern TResourceRootFactory ResourceRootFactory;

class TMoxResourceLib : public TObject {
public:
    // Creates the root, registers the listener with its event source, initialises it and wraps
    // its managers (through ResourceRootFactory). Raises Exception(ResourceLibFailureMessage)
    // when the root cannot be had.
    TMoxResourceLib();
    // The same over a root the factory makes.
    explicit TMoxResourceLib(TResourceRootFactory createRoot);
    // Finalises and releases the root, releases the listener and frees the wrappers.
    ~TMoxResourceLib() override;

    // The wrappers; none when the root offers no manager of that type.
    TAVFileResourceMgr* AVFileMgr() const { return m_avFiles.get(); }
    TCaptionMgr* CaptionMgr() const { return m_captions.get(); }
    TMotionResMgr* MotionMgr() const { return m_motions.get(); }
    TVideoEffectMgr* EffectMgr() const { return m_effects.get(); }
    TVideoTransMgr* TransitionMgr() const { return m_transitions.get(); }
    TSubPicResourceMgr* SubPicMgr() const { return m_subPictures.get(); }
    TMaskResourceMgr* MaskMgr() const { return m_masks.get(); }
    TKQTemplateMgr* TemplateMgr() const { return m_templates.get(); }

    IMoxResourceLib* Root() const { return m_root.Get(); }

private:
    void WrapManager(IMoxResourceMgr* manager);

    ComPtr<IMoxResourceLib> m_root;
    std::unique_ptr<TAVFileResourceMgr> m_avFiles;
    std::unique_ptr<TCaptionMgr> m_captions;
    std::unique_ptr<TMotionResMgr> m_motions;
    std::unique_ptr<TVideoEffectMgr> m_effects;
    std::unique_ptr<TVideoTransMgr> m_transitions;
    std::unique_ptr<TSubPicResourceMgr> m_subPictures;
    std::unique_ptr<TMaskResourceMgr> m_masks;
    std::unique_ptr<TKQTemplateMgr> m_templates;
    ComPtr<IEventListener> m_listener;
    ComPtr<IEventHandle> m_events;
};

// The one binding of the run (created by the application object's data-folder step, freed by
// its destructor); null outside that time.
extern TMoxResourceLib* ResourceLib;
