// The main window's make page: the page frame (TfraMake) as the window sees it (TMainPage). The
// program registers MakeMakePage for page number 1 before it makes its main window.
#pragma once

#include <memory>

#include "shell/MainPage.h"

// The make page's frame, made on the window and placed in its page area, with the caption text
// editor installed.
std::unique_ptr<TMainPage> MakeMakePage(TfrmKQMain& window);
