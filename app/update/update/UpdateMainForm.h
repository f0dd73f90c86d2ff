// TUpdateMainForm: the live update's window, a skinned window ("BaseFormEx") with its own
// task-bar button and the "JQLiveUpdate" icon. It shows one of three pages:
//
//   page 1  CheckPanel        the message line, the progress bar and Cancel: while the update
//                             service is asked (the bar runs as a marquee) and while the setup
//                             downloads (the bar shows the share done)
//   page 2  WhatNewPanel      the offer and what is new in the web page control, with Update,
//                             Skip This Version (automatic checks only) and Cancel
//   page 3  InformationPanel  a result or a failure, with Close
//
// An automatic check keeps the window hidden until it finds a newer version that was not
// skipped; with anything else it closes without ever appearing. Closing frees the window; while
// the setup downloads the user is asked first. One window exists at a time (UpdateMainForm).
//
// A downloaded setup is used only once it has passed its check (TLiveUpdateMgr::Download); it is
// opened by the desktop (OpenUpdateSetup) only after the user agrees.
//
// Main thread only.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinForm.h"
#include "update/LiveUpdateMgr.h"
#include "update/MarqueeProgressBar.h"
#include "web/WebBrowser.h"

class TUpdateMainForm : public TSkinForm {
    Q_OBJECT
public:
    enum TUpdatePage { upCheck = 1, upWhatNew = 2, upInformation = 3 };

    explicit TUpdateMainForm(TComponent* owner);
    // Cancels the request and the download and forgets the window.
    ~TUpdateMainForm() override;

    // Asks the update service at `url` (an https address) for the reply; `version` is the
    // running program's.
    void Start(bool manual, const QString& url, const QString& version);
    // The request's end: the reply is shown on success, else page 3 tells of the failure.
    void OnResponse(TObject* task, std::uint8_t outcome, TUpdateResponse* reply);
    // The reply: page 2 with the offer, page 3 when there is nothing newer, nothing when an
    // automatic check meets the skipped version.
    void ShowResponse();
    // Downloads the offered setup (page 1 with the progress).
    void StartDownload();
    void DownloadProgress(TObject* task, std::int64_t done, std::int64_t total);
    void DownloadDone(TObject* task, std::uint8_t outcome, const QString& file);
    // Keeps the setup for deletion at the next start, hides the window and asks the user; OK
    // opens the setup. The window closes either way.
    void RunSetup(const QString& file);

    void ShowPage(TUpdatePage page);
    TUpdatePage Page() const { return m_page; }
    bool Manual() const { return m_manual; }
    bool Downloading() const { return m_downloading; }
    TLiveUpdateMgr& Manager() { return *m_manager; }

    // The handlers the form file names.
    void FormCreate(TObject* sender);
    void FormCloseQuery(TObject* sender, bool& canClose);
    void FormClose(TObject* sender, TCloseAction& action);
    void btnSetupClick(TObject* sender);
    void btnSkipVersionClick(TObject* sender);
    void btnCancelClick(TObject* sender);

    TKQPanel* CheckPanel = nullptr;
    TKQLabel* lblProgressMsg = nullptr;
    TMarqueeProgressBar* ProgressBar = nullptr;
    TKQButton* btnCancel = nullptr;
    TKQPanel* WhatNewPanel = nullptr;
    TWebBrowser* WhatNewWEB = nullptr;
    TKQButton* btnSetup = nullptr;
    TKQButton* btnSkipVersion = nullptr;
    TKQButton* btnCancel2 = nullptr;
    TKQPanel* InformationPanel = nullptr;
    TKQLabel* lblInformation = nullptr;
    TKQButton* btnClose = nullptr;

private:
    // Page 3 with `text`; a window that never showed (an automatic check) closes instead.
    void ShowInformation(const QString& text);
    void SetProgress(int position);

    std::unique_ptr<TLiveUpdateMgr> m_manager;
    TUpdatePage m_page = upCheck;
    bool m_manual = false;
    QString m_version;
    QString m_downloadingText;
    QString m_percentText;
    bool m_downloading = false;
};

// The update window, or null.
TUpdateMainForm* UpdateMainForm();
// Frees the update window when there is one.
void FreeUpdateMainForm();
