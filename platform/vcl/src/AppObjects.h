// The application's and the screen's one objects while they exist (null before the first use
// and after DoneApplication), for code that must not make them (destructors).
#pragma once

class TApplication;
class TScreen;

TApplication* ExistingApplication();
TScreen* ExistingScreen();
