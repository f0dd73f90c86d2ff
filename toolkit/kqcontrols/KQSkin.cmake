# KQSkin: the skinned UI toolkit's skin layer over KQToolkit: the skin model and skin files, the
# skin engine with its folders and image cache, state drawing and animation. Headers are included
# as "kqcontrols/<Name>.h".
add_library(KQSkin STATIC)
target_include_directories(KQSkin PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQSkin PUBLIC KQToolkit KQImaging KQXml KQFoundation Vcl PRIVATE Journa)
set_target_properties(KQSkin PROPERTIES AUTOMOC ON)

# The skin model, the engine and the units' start and end.
target_sources(KQSkin PRIVATE
  KQSkinItems.h KQSkinItems.cpp KQSkinEngine.h KQSkinEngine.cpp KQSkinUnits.h KQSkinUnits.cpp)

# What every skin test program links: the imaging and skin units around the whole run.
if(QUELLARY_TESTS)
  add_library(KQSkinTestSupport OBJECT tests/SkinMain.cpp)
  target_link_libraries(KQSkinTestSupport PUBLIC KQSkin GTest::gtest)
endif()
quellary_test(SkinModelTest LABEL kqcontrols
  SOURCES tests/SkinModelTest.cpp
  LINKS KQSkinTestSupport KQSkin VclTestSupport
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
quellary_test(SkinEngineTest LABEL kqcontrols
  SOURCES tests/SkinEngineTest.cpp
  LINKS KQSkinTestSupport KQSkin VclTestSupport
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
quellary_fuzzer(SkinFileFuzzer SOURCES fuzz/SkinFileFuzzer.cpp LINKS KQSkin)

# State drawing: images, shapes, shadows, grey copies, regions, slices and the progress bar.
target_sources(KQSkin PRIVATE KQSkinDraw.h KQSkinDraw.cpp KQSkinCache.h KQSkinCache.cpp)
quellary_test(SkinDrawTest LABEL kqcontrols
  SOURCES tests/SkinDrawTest.cpp
  LINKS KQSkinTestSupport KQSkin VclTestSupport
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# Animation: the animators and their clock, the control skin-part record, the skin image list.
target_sources(KQSkin PRIVATE
  KQSkinAnimator.h KQSkinAnimator.cpp KQSkinPart.h KQSkinPart.cpp KQImgList.h KQImgList.cpp)
quellary_test(SkinAnimatorTest LABEL kqcontrols
  SOURCES tests/SkinAnimatorTest.cpp
  LINKS KQSkinTestSupport VclTestFixtures
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
quellary_test(SkinImageListTest LABEL kqcontrols
  SOURCES tests/SkinImageListTest.cpp
  LINKS KQSkinTestSupport VclTestFixtures
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
quellary_test(SkinCacheTest LABEL kqcontrols
  SOURCES tests/SkinCacheTest.cpp
  LINKS KQSkinTestSupport KQSkin VclTestSupport
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
