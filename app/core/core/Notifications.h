// The confirmation switches of the [Notifications] section of the program's settings (AppConfig);
// each defaults to on. The delete confirmation's key is spelled "ConfrimDelete" in the file.
#pragma once

bool GetConfirmDelete();
void SetConfirmDelete(bool value);
bool GetConfirmDelProj();
void SetConfirmDelProj(bool value);
void SetConfirmErase(bool value);
bool GetConfirmResetEffect();
void SetConfirmResetEffect(bool value);
bool GetShowStart();
void SetShowStart(bool value);

// Turns every confirmation back on (the settings dialog's reset), with one write of the file.
void ResetNotifications();
