// quellary-shots' look book: the script that pictures every page and every dialog and pop-up the
// script lines open, in the current language, into the --shots folder.
#pragma once

#include <QString>
#include <QStringList>

// The look book's script lines. It writes its photos (drawn landscapes of camera size) and its
// video into `scratch`, which must exist. The lines picture the file and help menus and the
// window's system menu (menu-pmFiles, menu-pmHelp, menu-system), the theme page on both tabs
// (page-themes, page-projects) and a theme card's menu (menu-pmTheme), the make page with the
// photos on the storyboard (page-make) and a cell's menu (menu-pmMake), the music pop-up
// (music), the media editor (editor), the caption editor (caption), the message box with each
// icon (message-info, message-warning, message-error, message-question), the output page in its
// four modes (output-file, output-youtube, output-dvd, output-device), the profile chooser
// (profiles), the TV-standard dialog (tvstandard) and the progress window converting, finished
// and counting down to the shut-down (convert, finished, shutdown); then, with the window at
// 1600 x 1000, the theme page's tabs, the make page and the output page's modes again
// (NAME-1600x1000).
QStringList LookBookScript(const QString& scratch);
