# The application object, the global helpers, start-up and shutdown.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network)
target_sources(QuellaryCore PRIVATE
  Global.h Global.cpp MainWindowMessages.h App.h App.cpp SingleInstance.h SingleInstance.cpp Startup.h
  Startup.cpp StartupTrace.h StartupTrace.cpp StallWatch.h StallWatch.cpp)
# The application object reaches the language manager, the skin engine and the registered page
# windows of the skinned toolkit; the single-instance hand-over uses a local socket.
target_link_libraries(QuellaryCore PUBLIC KQControls Qt6::Network PRIVATE Win)

core_test(AppCoreTest
  SOURCES tests/GlobalTest.cpp tests/AppTest.cpp tests/SingleInstanceTest.cpp
    tests/StallWatchTest.cpp
  LINKS VclTestSupport QuellaryVersionNote)

# The application commands of quellary-core, run as a user would.
core_test(AppCommandsTest SOURCES tests/AppCommandsTest.cpp)
if(TARGET AppCommandsTest)
  target_compile_definitions(AppCommandsTest PRIVATE QUELLARY_CORE="$<TARGET_FILE:quellary-core>")
  add_dependencies(AppCommandsTest quellary-core)
endif()
