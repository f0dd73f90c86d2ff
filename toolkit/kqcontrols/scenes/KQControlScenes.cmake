# KQControlScenes: the scenes of the skinned controls (class, scene, state, size and settings)
# and the driver that brings real controls into them and shoots them; for tests and tools, not
# for the program. The table alone is compiled into the skin generator as well, which draws each
# scene's expected picture. Headers are included as "kqcontrols/scenes/<Name>.h".
find_package(Qt6 REQUIRED COMPONENTS Test)
add_library(KQSceneTable STATIC scenes/KQControlScenes.h scenes/KQSceneTable.cpp)
target_include_directories(KQSceneTable PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQSceneTable PUBLIC Qt6::Gui)
add_library(KQControlScenes STATIC scenes/KQControlScenes.cpp)
target_link_libraries(KQControlScenes PUBLIC KQSceneTable KQControls Qt6::Test)

# Every scene against its expected picture from the skin generator, its text by invariants.
kqcontrols_test(ControlScenesTest
  SOURCES tests/ControlScenesTest.cpp
  LINKS KQControlScenes)
