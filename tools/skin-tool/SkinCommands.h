// The commands of skin-tool, each given the arguments after its name. Bad arguments raise
// TUsageError (SkinToolSupport.h), anything else an exception whose message the tool prints as
// "error: MESSAGE" (code 1).
#pragma once

#include <QStringList>

// list FOLDER
int RunListCommand(const QStringList& arguments);
// render FOLDER SKINNAME [render options] -o OUT.png
int RunRenderCommand(const QStringList& arguments);
// sheet FOLDER -o SHEET.png
int RunSheetCommand(const QStringList& arguments);
// fade FOLDER SKINNAME --size WxH -o PREFIX
int RunFadeCommand(const QStringList& arguments);
// animate FOLDER SKINNAME --ticks T [--state N --size WxH] -o PREFIX
int RunAnimateCommand(const QStringList& arguments);
// progress FOLDER SKINNAME --size WxH --pos P --min A --max B [--text] -o OUT.png
int RunProgressCommand(const QStringList& arguments);
// imagelist FOLDER SKINNAME -o STRIP.png
int RunImageListCommand(const QStringList& arguments);
