# Settings: the settings files' reader and writer, the INI routines and TConfig, registry values,
# the settings cipher, the password store, the run's log line writer, the folder helpers, the path
# manager, the option records and the confirmation switches.
target_link_libraries(QuellaryCore PUBLIC KQToolkit)
target_sources(QuellaryCore PRIVATE
  PrivateProfile.h PrivateProfile.cpp
  IniUtils.h IniUtils.cpp
  SysConfigs.h SysConfigs.cpp
  RegistryValues.h RegistryValues.cpp
  SettingsCipher.h SettingsCipher.cpp
  SecretStore.h SecretStore.cpp
  AppLog.h AppLog.cpp
  Folders.h Folders.cpp
  PathMgr.h PathMgr.cpp
  OperBase.h OperBase.cpp
  Notifications.h Notifications.cpp)

core_test(CoreConfigTest
  SOURCES tests/ConfigTestSupport.h tests/FakeSecretStore.h tests/IniTest.cpp tests/CipherTest.cpp
    tests/RecordsTest.cpp)

# The settings commands of quellary-core, run as a user would.
core_test(ConfigCommandsTest SOURCES tests/ConfigCommandsTest.cpp)
if(TARGET ConfigCommandsTest)
  target_compile_definitions(ConfigCommandsTest PRIVATE QUELLARY_CORE="$<TARGET_FILE:quellary-core>")
  add_dependencies(ConfigCommandsTest quellary-core)
endif()
