# The dialog helpers and the project commands.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
target_sources(QuellaryShell PRIVATE
  ShellDialogs.cpp ShellDialogs.h)
