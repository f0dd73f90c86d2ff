// The application's one object while it exists (null before the first use and after
// DoneApplication), for code that must not make it (destructors). ExistingScreen, its screen
// counterpart, is public (vcl/Application.h).
#pragma once

class TApplication;

TApplication* ExistingApplication();
