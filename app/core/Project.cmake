# Sources and tests of this area are added below.
target_sources(QuellaryCore PRIVATE
  Interfaced.h
  KQClip.cpp KQClip.h
  KQProj.cpp KQProj.h
  KQResource.cpp KQResource.h
  MoxEvent.cpp MoxEvent.h
  MoxResourceLib.cpp MoxResourceLib.h
  ProjectMgr.cpp ProjectMgr.h
  ResourceConfig.cpp ResourceConfig.h
  ResourceItem.cpp ResourceItem.h
  ResourceList.cpp ResourceList.h
  WideText.h)
# Resource thumbnails are decoded through the program's GDI+ layer.
target_link_libraries(QuellaryCore PUBLIC KQImaging)
# The interfaces of the libraries whose resources the binding hands out (their headers only: the
# objects come through the resource library root and the project service).
foreach(library Scrivel Glyphos Kinetra Mediary Fxomat)
  target_include_directories(QuellaryCore PUBLIC
    $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_link_libraries(QuellaryCore PUBLIC OverletHeaders)

# The binding, the project model, the clips and the saved projects, over a copy of the shipped
# resource folder and the shipped themes of the program folder.
core_test(ProjectCoreTest
  SOURCES
    tests/KQClipTest.cpp
    tests/KQProjTest.cpp
    tests/KQResourceTest.cpp
    tests/MoxResourceLibTest.cpp
    tests/ProjectFixture.cpp
    tests/ProjectMgrTest.cpp
    tests/ResourceConfigTest.cpp)
if(TARGET ProjectCoreTest)
  add_dependencies(ProjectCoreTest ProgramData ProgramTexts ShippedThemes Tumbla Gyrette)
  target_compile_definitions(ProjectCoreTest PRIVATE
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}")
endif()

# quellary-core's project commands on a scratch home.
core_test(ProjectCommandsTest SOURCES tests/ProjectCommandsTest.cpp)
if(TARGET ProjectCommandsTest)
  add_dependencies(ProjectCommandsTest quellary-core ProgramData ProgramTexts ShippedThemes Tumbla Gyrette)
  target_compile_definitions(ProjectCommandsTest PRIVATE
    QUELLARY_PROGRAM_FOLDER="${QUELLARY_PROGRAM_DIR}"
    QUELLARY_CORE="$<TARGET_FILE:quellary-core>")
endif()
