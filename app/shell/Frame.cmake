# The main window: the page host and its page interface, the dimming overlay and the frame with
# its menus, actions and messages.
target_sources(QuellaryShell PRIVATE
  MainPage.h MainPage.cpp MakePage.h MakePage.cpp MaskForm.h MaskForm.cpp MainForm.h MainForm.cpp)
shell_test(MainFormTest
  SOURCES tests/MainFormTest.cpp tests/MainWindowAppTest.cpp)
