// The main window's output page: the page frame (TfraOutput) as the window sees it (TMainPage),
// given the program's folder choice, settings dialog and TV-standard dialog. The program
// registers MakeOutputPage for page number 2 before it makes its main window.
#pragma once

#include <memory>

#include "shell/MainPage.h"

// The output page's frame, made on the window and placed in its page area.
std::unique_ptr<TMainPage> MakeOutputPage(TfrmKQMain& window);
