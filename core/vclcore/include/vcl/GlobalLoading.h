// The state form-file loading shares beyond one file:
//
// - GlobalNameSpace: the lock a whole load holds for writing (component names are made unique
//   among the global components under it).
// - The global loading bracket: BeginGlobalLoading opens a list of loaded components on this
//   thread, into which every reader running meanwhile puts what it builds; NotifyGlobalLoading
//   calls Loaded on each of them once; EndGlobalLoading closes the list and brings back the one
//   it was opened inside. So the components of several files (the class levels of one form) get
//   their Loaded step once, at the end. A component destroyed while listed leaves the list.
// - FindGlobalComponent: a named component outside any owner, through the find routines the
//   layers above register (the widget layer registers the screen's forms).
#pragma once

#include <QString>
#include <vector>

#include "vcl/SyncObjs.h"

class TComponent;

TMultiReadExclusiveWriteSynchronizer& GlobalNameSpace();

// Holds GlobalNameSpace for writing for its lifetime.
class TGlobalNameSpaceWriteLock {
public:
    TGlobalNameSpaceWriteLock() { GlobalNameSpace().BeginWrite(); }
    ~TGlobalNameSpaceWriteLock() { GlobalNameSpace().EndWrite(); }
    TGlobalNameSpaceWriteLock(const TGlobalNameSpaceWriteLock&) = delete;
    TGlobalNameSpaceWriteLock& operator=(const TGlobalNameSpaceWriteLock&) = delete;
};

void BeginGlobalLoading();
void NotifyGlobalLoading();
void EndGlobalLoading();
// The innermost open list of this thread, or null outside any bracket.
std::vector<TComponent*>* GlobalLoaded();
// Takes a component out of every open list of this thread (its destructor calls it).
void ForgetGlobalLoaded(TComponent* component);

// Opens a bracket for its lifetime (BeginGlobalLoading, then EndGlobalLoading even on errors);
// Notify runs the Loaded steps.
class TGlobalLoadingBracket {
public:
    TGlobalLoadingBracket() { BeginGlobalLoading(); }
    ~TGlobalLoadingBracket() { EndGlobalLoading(); }
    TGlobalLoadingBracket(const TGlobalLoadingBracket&) = delete;
    TGlobalLoadingBracket& operator=(const TGlobalLoadingBracket&) = delete;
    void Notify() { NotifyGlobalLoading(); }
};

using TFindGlobalComponent = TComponent* (*)(const QString& name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent proc);
// The first component a registered routine finds by that name (ASCII letters without case), or
// null; an empty name finds nothing.
TComponent* FindGlobalComponent(const QString& name);
