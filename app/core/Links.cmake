# Customization, web links and the helper-service client.
target_sources(QuellaryCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZEBCustomizationClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkMgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnlineService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelperProtocol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZEBProductClient.cpp)
target_link_libraries(QuellaryCore PUBLIC Toolbin)

# The shipped customization file, beside the program.
set(customization_target "${QUELLARY_PROGRAM_DIR}/Customization.xml")
add_custom_command(OUTPUT "${customization_target}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
          "${PROJECT_SOURCE_DIR}/data/Customization.xml" "${customization_target}"
  DEPENDS "${PROJECT_SOURCE_DIR}/data/Customization.xml"
  COMMENT "Data Customization.xml"
  VERBATIM)
add_custom_target(ProgramCustomization ALL DEPENDS "${customization_target}")

core_test(LinksTest SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/CustomizationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/HelperClientTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/OnlineServiceTest.cpp
  LINKS VclTestSupport)
