#pragma once
#include "ConfigStores.h"
#include "DayRecords.h"
#include "Dispatcher.h"
#include "LinkState.h"
#include "PollingLoop.h"
#include "SerialLink.h"
#include "ServiceHoursStore.h"
#include "StartupSettings.h"
#include "StoresCounterSettings.h"
#include "StoresServiceConfig.h"
#include "Tavomsg.h"
#include "mTime.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
    // The scheduled sounds' player, until the sound settings bring theirs.
    std::unique_ptr<WavePlayer> scheduledPlayer;
    ServiceHoursStore serviceHours;
    mTime time;
    // The counter keypads' answer handlers and what they read beyond the lists.
    StoresCounterSettings counterSettings{stores};
    Tavomsg tavomsg{link, serial, day.lists, serviceConfig, counterSettings, time};
    // The voice announcements of calls and recalls; null announces nothing.
    void setCallAnnouncer(CallAnnouncer* announcer) { tavomsg.setAnnouncer(announcer); }

    std::unique_ptr<Timer> tmrACK;
    std::unique_ptr<Timer> tmrTime;
    std::unique_ptr<Timer> tmrReset;
    std::unique_ptr<Timer> tmrStart;

    bool StartUpDone = false;

    // The window: shows itself, tells its position (none while minimised), and is
    // told when the state it shows has changed.
    std::function<void()> showWindow;
    std::function<std::optional<QPoint>()> windowPosition;
    std::function<void()> onChanged;

private:
    void notify();
    void cancelAutoStart();

    Platform& platform_;
    QString dataDir_;
    bool autoStartCancelled_ = false;
    bool closing_ = false;
};
