// The gallery window: the form frmGallery with one of every stock control, for looking at the
// classic look and trying the controls by hand. It is made by the gallery's own script (so the
// script commands build it as they build any test's form), then the lists, the memo and the
// picture get their content.
#pragma once

#include <QString>

class TGalleryRunner;

// The script that lays out the gallery window.
QString GalleryWindowScript();
// Runs the script on the runner and fills the controls' content.
void BuildGalleryWindow(TGalleryRunner& runner);
