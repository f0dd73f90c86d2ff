# Settings: the settings files' reader and writer, the INI routines and TConfig, registry values,
# the settings cipher, the password stores (the desktop's Secret Service through libsecret), the
# run's log line writer, the folder helpers, the path manager, the option records and the
# confirmation switches.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
target_link_libraries(QuellaryCore PUBLIC KQToolkit PRIVATE PkgConfig::LIBSECRET)
target_sources(QuellaryCore PRIVATE
  PrivateProfile.h PrivateProfile.cpp
  IniUtils.h IniUtils.cpp
  SysConfigs.h SysConfigs.cpp
  RegistryValues.h RegistryValues.cpp
  SettingsCipher.h SettingsCipher.cpp
  SecretStore.h SecretStore.cpp
  SecretServiceStore.h SecretServiceStore.cpp
  AppLog.h AppLog.cpp
  Folders.h Folders.cpp
  PathMgr.h PathMgr.cpp
  OperBase.h OperBase.cpp
  Notifications.h Notifications.cpp)

core_test(CoreConfigTest
  SOURCES tests/ConfigTestSupport.h tests/FakeSecretStore.h tests/IniTest.cpp tests/CipherTest.cpp
    tests/RecordsTest.cpp)

# The desktop's Secret Service store against no bus, a bus without the service and gnome-keyring
# on the test's own bus.
core_test(CoreSecretsTest
  SOURCES tests/CoreToolRun.h tests/SecretServiceStoreTest.cpp LINKS PkgConfig::LIBSECRET)
if(TARGET CoreSecretsTest)
  target_compile_definitions(CoreSecretsTest PRIVATE QUELLARY_CORE="$<TARGET_FILE:quellary-core>")
  add_dependencies(CoreSecretsTest quellary-core)
endif()

# The settings commands of quellary-core, run as a user would.
core_test(ConfigCommandsTest SOURCES tests/ConfigCommandsTest.cpp)
if(TARGET ConfigCommandsTest)
  target_compile_definitions(ConfigCommandsTest PRIVATE QUELLARY_CORE="$<TARGET_FILE:quellary-core>")
  add_dependencies(ConfigCommandsTest quellary-core)
endif()
