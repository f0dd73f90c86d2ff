# Settings: the settings files' reader and writer, the INI routines and TConfig, registry values,
# the settings cipher, the run's log line writer, the folder helpers, the path manager, the option
# records and the confirmation switches.
target_link_libraries(QuellaryCore PUBLIC KQToolkit)
target_sources(QuellaryCore PRIVATE
  PrivateProfile.h PrivateProfile.cpp
  IniUtils.h IniUtils.cpp
  SysConfigs.h SysConfigs.cpp
  RegistryValues.h RegistryValues.cpp
  SettingsCipher.h SettingsCipher.cpp
  AppLog.h AppLog.cpp
  Folders.h Folders.cpp
  PathMgr.h PathMgr.cpp
  OperBase.h OperBase.cpp
  Notifications.h Notifications.cpp)
