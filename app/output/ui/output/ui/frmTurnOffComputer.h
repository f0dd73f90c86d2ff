// TfrmTurnOffComputer: the shut-down count-down the progress window opens when the user chose to
// shut the computer down once the output is finished. From the moment it shows it counts 60
// seconds down (59 shows at once), then powers the computer off and closes with OK, as "Shut
// Down" does at once; Cancel (or any other way of closing) stops the count-down and leaves the
// computer running.
//
// Powering off goes through OutputActions() and is never forced; when the system refuses, the
// reason is logged and shown ("INF_ShutDownFailed"), and the dialog closes as after "Shut Down".
//
// Set-up loads the information sign Skin/Default/Information.png of the program folder (a missing
// picture raises the picture loader's error). Layout: the number follows the hint line 5 pixels
// after its end (moving only right), the "seconds." label follows the number, and the dialog
// widens to hold them.
#pragma once

#include <cstdint>

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQImage.h"
#include "kqcontrols/KQLabel.h"
#include "vcl/ExtCtrls.h"

class TfrmTurnOffComputer : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmTurnOffComputer(TComponent* owner);

    // The seconds the count-down starts from.
    static constexpr std::int32_t kCountDownSeconds = 60;
    // The information sign, relative to the program folder.
    static inline const QString kInfoPicture = QStringLiteral("Skin/Default/Information.png");

    // Starts at 60 seconds and loads the sign.
    void InitDialog() override;
    // Stops the count-down, powers off and closes with OK.
    void DoOK() override;
    // Places the number and "seconds." after the hint line.
    void InitControls() override;

    // One second of the count-down (the timer's handler).
    void tmrTimer(TObject* sender);
    std::int32_t SecondsLeft() const { return m_seconds; }

    TKQImage* imgInfo = nullptr;
    TKQLabel* lblHint = nullptr;
    TKQLabel* lblTimes = nullptr;
    TKQLabel* lblSeconds = nullptr;
    TKQLabel* lblInfo = nullptr;
    TTimer* tmr = nullptr;

protected:
    // Any close stops the count-down.
    void DoClose(TCloseAction& action) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_AFTERSHOW, mfWindow, WMAfterShow)
    END_MESSAGE_MAP(TfrmBase)

private:
    // Shown: the count-down starts, its first second at once.
    void WMAfterShow(TMessage& message);
    void StopCountDown();
    void ShutDown();

    std::int32_t m_seconds = kCountDownSeconds;
};

// Runs the count-down over the main form; true when it closed with OK (the computer was asked to
// power off).
bool ShowTurnOffDialog();
