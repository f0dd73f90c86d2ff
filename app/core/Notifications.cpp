/*
 * Reads and writes a handful of yes/no settings in one section of the program's settings. No value
 * is cached here: a getter asks AppConfig again each time and answers true when the key is absent.
 */
#include "core/Notifications.h"

#include "core/SysConfigs.h"

namespace {

const QString Section = QStringLiteral("Notifications");
// The exact spelling is the name under which the choice is stored. With another spelling a stored
// false would no longer be found and would read as true.
const QString ConfirmDeleteKey = QStringLiteral("ConfrimDelete");
const QString ConfirmDelProjKey = QStringLiteral("ConfirmDelProj");
const QString ConfirmEraseKey = QStringLiteral("ConfirmErase");
const QString ConfirmResetEffectKey = QStringLiteral("ConfirmResetEffect");
const QString ShowStartKey = QStringLiteral("ShowStart");

bool Get(const QString& key) {
    return AppConfig.ReadBool(Section, key, true);
}
void Set(const QString& key, bool value) {
    AppConfig.WriteBool(Section, key, value);
}

}  // namespace

bool GetConfirmDelete() {
    return Get(ConfirmDeleteKey);
}
void SetConfirmDelete(bool value) {
    Set(ConfirmDeleteKey, value);
}
bool GetConfirmDelProj() {
    return Get(ConfirmDelProjKey);
}
void SetConfirmDelProj(bool value) {
    Set(ConfirmDelProjKey, value);
}
void SetConfirmErase(bool value) {
    Set(ConfirmEraseKey, value);
}
bool GetConfirmResetEffect() {
    return Get(ConfirmResetEffectKey);
}
void SetConfirmResetEffect(bool value) {
    Set(ConfirmResetEffectKey, value);
}
bool GetShowStart() {
    return Get(ShowStartKey);
}
void SetShowStart(bool value) {
    Set(ShowStartKey, value);
}

void ResetNotifications() {
    // Groups the five writes, so the settings file is replaced once at Commit and not once for
    // each key.
    TIniBatch batch(AppConfig.FileName);
    for (const QString& key : {ConfirmDeleteKey, ConfirmEraseKey, ConfirmDelProjKey,
                               ConfirmResetEffectKey, ShowStartKey})
        Set(key, true);
    batch.Commit();
}
