#include "Console.h"

#include "EventPump.h"
#include "Platform.h"
#include "Timer.h"
#include "WavePlayer.h"

Console::Console(Platform& platform, const QString& dataDir)
    : day(platform.clock(), dataDir),
      serial(platform, link, window),
      dispatcher(link, window, serial),
      loop(platform, link, window, serial, day.WaitCount, day.DoneCount),
      stores(dataDir),
      serviceHours(dataDir,
                   [this] {
                       if (!scheduledPlayer)
                           scheduledPlayer = platform_.createWavePlayer();
                       return scheduledPlayer.get();
                   }),
      time(platform.clock(), serviceHours),
      tmrACK(platform.createTimer()),
      tmrTime(platform.createTimer()),
      tmrReset(platform.createTimer()),
      tmrStart(platform.createTimer()),
      platform_(platform),
      dataDir_(dataDir)
{
    serial.onFrame = [this] {
        dispatcher.DispatchTavoFrame();
        notify();
    };
    tavomsg.registerWith(dispatcher);
    loop.stopStartupTimer = [this] { cancelAutoStart(); };
    loop.onTurn = [this] { notify(); };

    tmrACK->onTimeout = [this] { tmrACK_Timer(); };
    tmrTime->onTimeout = [this] { tmrTime_Timer(); };
    tmrReset->onTimeout = [this] { tmrReset_Timer(); };
    tmrStart->onTimeout = [this] { tmrStart_Timer(); };
    // The count and clock timers run from the window's creation.
    tmrACK->start(2000);
    tmrTime->start(5000);
}

Console::~Console() = default;

void Console::notify()
{
    if (onChanged)
        onChanged();
}

void Console::cancelAutoStart()
{
    tmrStart->stop();
    autoStartCancelled_ = true;
}

void Console::Main()
{
    StartUpDone = false;
    startup.LoadStartupSettings(platform_.settings(), link);
    // The load step runs before the port is configured and opened.
    Form_Load();
    serial.OpenComPort();
    serial.InitTavoLink();
    if (showWindow)
        showWindow();
    Form_Activate();
    notify();

    platform_.pump().waitUntil([] { return EventPump::Forever; },
                               [this] { return StartUpDone || autoStartCancelled_ || platform_.hasEnded(); });
    // A manual Start or Stop meanwhile has taken over: no automatic Start then.
    if (StartUpDone && !autoStartCancelled_ && !platform_.hasEnded())
        loop.Command4_Click();
}

void Console::Form_Load()
{
    day.InitDefault();
    // Today's day file, or a fresh day with the start-number dialog.
    day.LoadNum();
    for (int i = 1; i <= 15; ++i)
        window.Check1[i] = false;
    window.chkMain = {false, false};
    tmrStart->start(5000);
    tmrReset->start(50000);
    tmrTime->start(5000);
    day.AutoPrintDone = false;
    day.TimePlayed.fill(false);
}

void Console::Form_Activate()
{
    if (day.locks.optLock)
        return;
    day.locks.chkLock.fill(0);
    notify();
}

void Console::tmrStart_Timer()
{
    StartUpDone = true;
    tmrStart->stop();
}

void Console::tmrACK_Timer()
{
    tmrACK->stop();
    day.onCountTick();
    notify();
    tmrACK->start(2000);
}

void Console::tmrTime_Timer()
{
    tmrTime->stop();
    day.onClockTick();
    time.PlayScheduledSounds(day.TimePlayed);
    tmrTime->start(5000);
}

void Console::tmrReset_Timer()
{
    day.onSaveTick(link.NoReplyCount);
}

void Console::startClicked()
{
    cancelAutoStart();
    loop.Command4_Click();
}

void Console::stopClicked()
{
    loop.cmdStop_Click();
    notify();
}

void Console::cmdExit_Click()
{
    loop.cmdStop_Click();
    Form_QueryUnload();
}

void Console::Form_QueryUnload()
{
    // The closing steps run once, whatever asked first (Exit, the close box, a signal).
    if (closing_)
        return;
    closing_ = true;
    tmrReset->stop();
    // The group and secondary-list settings are written again at every exit.
    stores.unloadForExit();
    Form_Unload();
}

void Console::Form_Unload()
{
    tmrStart->stop();
    day.SaveNum();
    serial.CloseComPort();
    if (windowPosition) {
        if (const auto pos = windowPosition()) {
            startup.PosX = pos->x();
            startup.PosY = pos->y();
        }
    }
    startup.SaveStartupSettings(platform_.settings(), link);
    serial.CloseComPort();
    platform_.endProgram();
}
