# KQControls: the skinned UI toolkit's forms and controls over the skin layer: the self-drawn form
# frame, skinned forms and frames, and the skinned controls. Headers are included as
# "kqcontrols/<Name>.h".
add_library(KQControls STATIC)
target_include_directories(KQControls PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(KQControls PUBLIC KQSkin KQToolkit KQImaging KQFoundation Vcl PRIVATE Journa)
set_target_properties(KQControls PROPERTIES AUTOMOC ON)

# A test of the forms and controls: offscreen, over the skin and window layers' test support and
# the stock controls' test helpers, built after the default skin and its oracle pictures, whose
# folders it gets as SKIN_FOLDER, ORACLE_FOLDER and SCENE_ORACLES (the controls' scenes), with
# the language files' folder as LANGUAGE_FOLDER. LINKS names the library under test.
find_package(Qt6 REQUIRED COMPONENTS Test)
function(kqcontrols_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  quellary_test(${name} LABEL kqcontrols
    SOURCES ${ARG_SOURCES}
    LINKS KQSkinTestSupport ${ARG_LINKS} VclTestFixtures Qt6::Test
    ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(NOT TARGET ${name})
    return()
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  add_dependencies(${name} DefaultSkin SkinOracles)
  target_compile_definitions(${name} PRIVATE
    SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default"
    ORACLE_FOLDER="${CMAKE_BINARY_DIR}/skin-oracles"
    SCENE_ORACLES="${CMAKE_BINARY_DIR}/skin-oracles/controls"
    LANGUAGE_FOLDER="${PROJECT_SOURCE_DIR}/data/Languages")
endfunction()

# The label and the images: TKQLabel with OpenHyperLink, TKQSkinImage, TKQImage; the program's
# cursors in the screen's cursor table.
target_sources(KQControls PRIVATE
  KQLabel.h KQLabel.cpp KQSkinImage.h KQSkinImage.cpp KQImage.h KQImage.cpp KQScreenCursor.h
  KQScreenCursor.cpp)
kqcontrols_test(LabelsTest
  SOURCES tests/LabelsFixture.h tests/LabelsTest.cpp tests/SkinImageTest.cpp tests/ImageTest.cpp
  LINKS KQControls QuellaryProgramResources)

# The skinned push button, check box and radio button.
target_sources(KQControls PRIVATE
  KQButtonText.h KQButton.h KQButton.cpp KQCheckBox.h KQCheckBox.cpp KQRadioButton.h
  KQRadioButton.cpp)
kqcontrols_test(ButtonsTest
  SOURCES tests/ButtonsTest.cpp tests/CheckControlsTest.cpp tests/ButtonsSkinTest.cpp
  LINKS KQControls)

# The self-drawn form frame: frame metrics, caption buttons, the base form, the hint window and
# the window helpers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_sources(KQControls PRIVATE
  KQBaseForm.h KQBaseForm.cpp KQFormDocking.cpp KQHintWindow.h KQHintWindow.cpp KQWindowSystem.h
  KQWindowSystem.cpp)
target_link_libraries(KQControls PRIVATE PkgConfig::XCB)
kqcontrols_test(BaseFormTest
  SOURCES tests/BaseFormTest.cpp
  LINKS KQControls)

# Skin buttons, panels (with popup panels) and the group box.
target_sources(KQControls PRIVATE
  KQSkinButton.h KQSkinButton.cpp KQAssociateSkinButton.h KQAssociateSkinButton.cpp
  KQPanel.h KQPanel.cpp KQGroupBox.h KQGroupBox.cpp)
kqcontrols_test(SkinButtonsTest
  SOURCES tests/SkinButtonsTest.cpp
  LINKS KQControls)

# Skinned forms and frames: the window shape and extended frame, the form-file search.
target_sources(KQControls PRIVATE KQSkinForm.h KQSkinForm.cpp)
kqcontrols_test(SkinFormTest
  SOURCES tests/SkinFormTestClasses.h tests/SkinFormTest.cpp
  LINKS KQControls)
if(TARGET SkinFormTest)
  quellary_embed_xforms(SkinFormTest tests/fixtures/skinform)
endif()

# The dialog and page bases, the message box and the wait window; their built-in form files
# (data/xforms) are compiled in.
target_sources(KQControls PRIVATE
  KQBaseFrame.h KQBaseFrame.cpp KQBaseDialog.h KQBaseDialog.cpp KQMessageBox.h KQMessageBox.cpp
  KQWaitForm.h KQWaitForm.cpp)
# Every class of the toolkit made known to form files by one call.
target_sources(KQControls PRIVATE KQControlClasses.h KQControlClasses.cpp)
quellary_embed_xforms(KQControls "${PROJECT_SOURCE_DIR}/data/xforms")
kqcontrols_test(DialogsTest
  SOURCES tests/DialogsFixture.h tests/PageBaseTest.cpp tests/DialogBaseTest.cpp
    tests/MessageBoxTest.cpp tests/WaitFormTest.cpp
  LINKS KQControls)

# The progress bars and the progress window (its built-in form file is among data/xforms).
target_sources(KQControls PRIVATE
  KQProgressBar.h KQProgressBar.cpp KQProcessForm.h KQProcessForm.cpp)
kqcontrols_test(ProgressTest
  SOURCES tests/ProgressBarTest.cpp tests/ProcessFormTest.cpp
  LINKS KQControls)

# The video track bar: seek bar, volume slider and trim bar over the track bar geometry.
target_sources(KQControls PRIVATE KQVideoTrackBar.h KQVideoTrackBar.cpp)
kqcontrols_test(VideoTrackBarTest
  SOURCES tests/VideoTrackBarTest.cpp
  LINKS KQControls)

# The memo with its frame colour and the error-list dialog (its form file is among the built-in
# ones above).
target_sources(KQControls PRIVATE KQMemo.h KQMemo.cpp KQErrorInfo.h KQErrorInfo.cpp)
kqcontrols_test(ErrorListTest
  SOURCES tests/MemoTest.cpp tests/ErrorListTest.cpp
  LINKS KQControls)

# The form frame, the skinned form, the hint and the wait window on a real X server without a
# window manager: moving and sizing by the server's pointer, maximizing, the SHAPE region, the
# hint's slide; and once more under a compositing manager (the translucent wait window, the
# fades). Run under xvfb-run; registered only where xvfb-run is installed, the compositor run
# only where xcompmgr is.
if(QUELLARY_TESTS)
  find_program(XVFB_RUN xvfb-run)
  find_program(XCOMPMGR xcompmgr)
  if(XVFB_RUN)
    add_executable(FormXvfbTest tests/FormXvfbFixture.h tests/FormXvfbFixture.cpp
      tests/FormXvfbTest.cpp tests/FormCompositedTest.cpp)
    target_link_libraries(FormXvfbTest PRIVATE KQSkinTestSupport KQControls VclTestSupport
      Qt6::Test PkgConfig::XCB QuellaryTestSupport GTest::gtest GTest::gtest_main)
    set_target_properties(FormXvfbTest PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    add_dependencies(FormXvfbTest DefaultSkin)
    target_compile_definitions(FormXvfbTest PRIVATE
      SKIN_FOLDER="${QUELLARY_PROGRAM_DIR}/Skin/Default")
    # One X server at a time (xvfb-run -a can pick one display for two servers started at once);
    # no session bus. Every X test runs its server with -noreset: a server that resets when its
    # last client goes refuses a connection made meanwhile.
    set(form_xvfb_environment
      "QT_QPA_PLATFORM=xcb;DBUS_SESSION_BUS_ADDRESS=disabled:;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/toolkit/vcl/tests/xvfb-leaks.supp")
    add_test(NAME FormXvfbTest
      COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset" $<TARGET_FILE:FormXvfbTest>
              --gtest_filter=-CompositedTest.*)
    set_tests_properties(FormXvfbTest PROPERTIES
      LABELS xvfb ENVIRONMENT "${form_xvfb_environment}" RESOURCE_LOCK xvfb TIMEOUT 240)
    if(XCOMPMGR)
      add_test(NAME FormXvfbCompositedTest
        COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24 -noreset" $<TARGET_FILE:FormXvfbTest>
                --gtest_filter=CompositedTest.*)
      set_tests_properties(FormXvfbCompositedTest PROPERTIES
        LABELS xvfb ENVIRONMENT "${form_xvfb_environment};XCOMPMGR=${XCOMPMGR}"
        RESOURCE_LOCK xvfb TIMEOUT 240)
    else()
      message(STATUS "xcompmgr not found: FormXvfbCompositedTest (forms under a compositor) is not registered")
    endif()
  else()
    message(STATUS "xvfb-run not found: FormXvfbTest (forms on a real X server) is not registered")
  endif()
endif()

# The skinned scroll bars' painting of one bar from the "ScrollBar" item.
target_sources(KQControls PRIVATE KQScrollBarPainter.h KQScrollBarPainter.cpp)

# The skinned bars of scrolling windows: the message-hooking base TSkinControl, TNCScrollBar with
# its skinned QScrollBars and size grip.
target_sources(KQControls PRIVATE
  KQSkinControl.h KQSkinControl.cpp KQNCScrollBar.h KQNCScrollBar.cpp)
kqcontrols_test(NCScrollBarTest
  SOURCES tests/NCScrollBarTest.cpp
  LINKS KQControls)

# The list box with skinned scroll bars and a frame colour; the skinned bars of the memo and of
# the forms.
target_sources(KQControls PRIVATE KQListBox.h KQListBox.cpp)
kqcontrols_test(ListBoxTest
  SOURCES tests/ListBoxFixture.h tests/ListBoxTest.cpp tests/ScrollBarsAttachTest.cpp
  LINKS KQControls)

# The skinned scroll bar control and the scroll control it drives.
target_sources(KQControls PRIVATE KQScrollBar.h KQScrollBar.cpp)
kqcontrols_test(ScrollBarTest
  SOURCES tests/ScrollBarTest.cpp
  LINKS KQControls)

# The tab control, tab sheet and page control.
target_sources(KQControls PRIVATE KQPageControl.h KQPageControl.cpp)
kqcontrols_test(PageControlTest
  SOURCES tests/PageControlTest.cpp
  LINKS KQControls)

# The one-line fields: the edit with its skinned or coloured border, and the edit with a button.
target_sources(KQControls PRIVATE KQEdit.h KQEdit.cpp KQButtonEdit.h KQButtonEdit.cpp)
kqcontrols_test(EditsTest
  SOURCES tests/EditsTest.cpp
  LINKS KQControls)

# The skinned combo box: its items, the combo base and the skinned face.
target_sources(KQControls PRIVATE KQComboBox.h KQComboBox.cpp)
kqcontrols_test(ComboBoxTest
  SOURCES tests/ComboBoxTest.cpp
  LINKS KQControls)

# Picture kinds by extension, the files' desktop icons (with the icon picture TIconEx) and the
# photo view's thumbnail thread, which runs the decoder the view's owner hands it.
target_sources(KQControls PRIVATE
  KQImageKinds.h KQImageKinds.cpp KQShellIcons.h KQShellIcons.cpp KQThumbThread.h
  KQThumbThread.cpp)
kqcontrols_test(ShellIconsTest
  SOURCES tests/ShellIconsTest.cpp
  LINKS KQControls QuellaryProgramResources)
# The controls' test fixtures (the dialogs' fixture, the thumbnail tests' picture files and their
# decoder over Qt), which the tests of the program's dialogs and decoder share.
add_library(KQControlsTestFixtures INTERFACE)
target_include_directories(KQControlsTestFixtures INTERFACE tests)
target_link_libraries(KQControlsTestFixtures INTERFACE KQControls)
kqcontrols_test(ThumbThreadTest
  SOURCES tests/ThumbTestFiles.h tests/ThumbThreadTest.cpp
  LINKS KQControls)

# The list view's columns: widths with limits and automatic kinds, sort marks, order tags and
# the AutoSize shares.
target_sources(KQControls PRIVATE KQListColumns.h KQListColumns.cpp)
kqcontrols_test(ListColumnsTest
  SOURCES tests/ListColumnsTest.cpp
  LINKS KQControls)

# The list view's column header: skinned sections, divider drags, sort clicks, column drags.
target_sources(KQControls PRIVATE KQListHeader.h KQListHeader.cpp)
kqcontrols_test(ListHeaderTest
  SOURCES tests/ListHeaderTest.cpp
  LINKS KQControls)

# The list view: the control with its layout, painting, selection and caption editing, and its
# items, sub-items, groups, work areas, icon options and the items' form-file streams.
target_sources(KQControls PRIVATE KQListView.h KQListView.cpp KQListItems.h KQListItems.cpp)
target_link_libraries(KQControls PRIVATE Win)
kqcontrols_test(ListViewTest
  SOURCES tests/ListViewFixture.h tests/ListViewTest.cpp tests/ListViewControlTest.cpp
  LINKS KQControls)

# The list view's drag feedback: its drag cursors, auto-scrolling near the edges, the insert
# position and its blinking caret.
target_sources(KQControls PRIVATE KQListViewDrag.cpp)
kqcontrols_test(ListViewDragTest
  SOURCES tests/ListViewFixture.h tests/ListViewDragTest.cpp
  LINKS KQControls QuellaryProgramResources)

# The photo view's reordering by dragging and the files dropped on it.
target_sources(KQControls PRIVATE KQPhotoViewDrag.cpp)
kqcontrols_test(PhotoViewDragTest
  SOURCES tests/ListViewFixture.h tests/PhotoViewDragTest.cpp
  LINKS KQControls QuellaryProgramResources)

# The photo view: thumbnails of files and pictures in an image list of the box size, built from
# the decoder thread's results on the main thread; the photo items and their list.
target_sources(KQControls PRIVATE KQPhotoView.h KQPhotoView.cpp KQPhotoItems.h KQPhotoItems.cpp)
kqcontrols_test(PhotoViewTest
  SOURCES tests/ListViewFixture.h tests/ThumbTestFiles.h tests/PhotoViewTest.cpp
  LINKS KQControls QuellaryProgramResources)
