#pragma once
#include "ConfigStores.h"
#include "DayRecords.h"
#include "Dispatcher.h"
#include "LinkState.h"
#include "PollingLoop.h"
#include "SerialLink.h"
#include "ServiceHoursStore.h"
#include "SettingsPassword.h"
#include "SoundAnnouncer.h"
#include "SoundStore.h"
#include "StartupSettings.h"
#include "StoresCounterSettings.h"
#include "StoresServiceConfig.h"
#include "Tavomsg.h"
#include "TicketIssue.h"
#include "TicketTitles.h"
#include "VniTable.h"
#include "frmSoundMain.h"
#include "mSoundMain.h"
#include "mTime.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ConsoleViews;
class DailyReport;
class Platform;
class Timer;
class WavePlayer;

// The console's engine context: the program-wide state, the link, the loop, the
// timers, and the steps that put the console together and take it apart.
class Console {
public:
    Console(Platform& platform, const QString& dataDir);
    ~Console();

    // The program's entry: settings, load step, port, window, then the automatic
    // Start once the start-up timer fired. Returns when that loop ends.
    void Main();

    void Form_Load();
    void Form_Activate();
    void Form_QueryUnload();
    void Form_Unload();
    void cmdExit_Click();
    void tmrStart_Timer();
    void tmrACK_Timer();
    void tmrTime_Timer();
    void tmrReset_Timer();

    // The operator's Start and Stop buttons. Either one cancels the automatic Start.
    void startClicked();
    void stopClicked();
    // "S&top Sound": stops the two media players (not the announcement player).
    void cmdStopSnd_Click();

    Platform& platform() { return platform_; }
    const QString& dataDir() const { return dataDir_; }

    LinkState link;
    WindowState window;
    DayRecords day;
    StartupSettings startup;
    SerialLink serial;
    Dispatcher dispatcher;
    PollingLoop loop;

    ConfigStores stores;
    // What the pulls and the answer handlers read of the stores.
    StoresServiceConfig serviceConfig{stores};
    // Voice announcements: the queue, the announcement player, the sound settings
    // (whose Mpl1 also plays the scheduled sounds) and the handlers' view of them.
    mSoundMain soundMain;
    frmSoundMain soundMainForm;
    SoundStore sound;
    SoundAnnouncer announcer{sound, soundMain};
    // No announcement was pending at the last count tick.
    bool SoundIdle = true;
    ServiceHoursStore serviceHours;
    mTime time;
    // The counter keypads' answer handlers and what they read beyond the lists.
    StoresCounterSettings counterSettings{stores};
    Tavomsg tavomsg{link, serial, day.lists, serviceConfig, counterSettings, time};
    // The voice announcements of calls and recalls; null announces nothing.
    void setCallAnnouncer(CallAnnouncer* announcer) { tavomsg.setAnnouncer(announcer); }
    // Ticket titles and print modes, the parallel port "LPT1", and the ticket keypads'
    // answer with the ticket printing (tickets.textPrinter() for other texts).
    TitleStore titles;
    std::unique_ptr<RawPrinterPort> lpt1;
    TicketIssue tickets;
    // The message board's display codes, read once by the load step.
    VniCodeTable VniTable;

    std::unique_ptr<Timer> tmrACK;
    std::unique_ptr<Timer> tmrTime;
    std::unique_ptr<Timer> tmrReset;
    std::unique_ptr<Timer> tmrStart;
    // Saves the day a second after a change, beside tmrReset's 50-second save.
    std::unique_ptr<Timer> daySaveTimer;
    static constexpr int DaySaveIntervalMs = 1000;
    // How long the exit waits for the day file's writer.
    static constexpr int ExitSaveWaitMs = 10000;

    bool StartUpDone = false;

    // The settings password and the flag its prompt leaves for the menu items.
    SettingsPassword password;

    // Clock timer: the midnight reset is still to be done (set at start-up and in
    // every tick outside minute 00:00).
    bool MidnightArmed = true;
    // The day view, the daily report and the count views.
    std::unique_ptr<ConsoleViews> views;
    // The clock timer's report time and print step: the day view's (null: none).
    DailyReport* dailyReport = nullptr;

    // The window: shows itself, tells its position (none while minimised), and is
    // told when the state it shows has changed.
    std::function<void()> showWindow;
    std::function<std::optional<QPoint>()> windowPosition;
    std::function<void()> onChanged;

private:
    void notify();
    // The clock timer's steps: midnight reset, daily report, scheduled sounds.
    void clockTick();
    void cancelAutoStart();

    Platform& platform_;
    QString dataDir_;
    bool autoStartCancelled_ = false;
    bool closing_ = false;
    bool endingWithoutClosingSteps_ = false;
    // The closing steps wrote the day file; otherwise the program ends with status 1.
    bool daySavedAtExit_ = false;
};
