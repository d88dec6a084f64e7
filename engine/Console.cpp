#include "Console.h"

#include "Clock.h"
#include "ConsoleViews.h"
#include "DailyReport.h"
#include "DataFolder.h"
#include "EventPump.h"
#include "MessageBoxes.h"
#include "Platform.h"
#include "RawPrinterPort.h"
#include "Timer.h"
#include "WavePlayer.h"

#include <QTime>

#include <limits>

// The counts the ticket keypads are sent are 16-bit: a list's slots must fit.
static_assert(NumList::Slots <= std::numeric_limits<qint16>::max());

Console::Console(Platform& platform, const QString& dataDir)
    : day(platform.clock(), platform.fileWriter(), dataDir),
      serial(platform, link, window),
      dispatcher(link, window, serial),
      loop(platform, link, window, serial, day.WaitCount, day.DoneCount),
      stores(dataDir),
      soundMainForm(soundMain, platform.createWavePlayer(), dataDir),
      sound(platform, soundMain, soundMainForm, dataDir),
      serviceHours(dataDir, [this] { return &sound.Mpl1(); }),
      time(platform.clock(), serviceHours),
      titles(dataDir),
      lpt1(std::make_unique<FilePrinterPort>(platform.settings())),
      tickets(platform, link, serial, day, titles, *lpt1, time),
      tmrACK(platform.createTimer()),
      tmrTime(platform.createTimer()),
      tmrReset(platform.createTimer()),
      tmrStart(platform.createTimer()),
      daySaveTimer(platform.createTimer()),
      password(platform.settings()),
      platform_(platform),
      dataDir_(dataDir)
{
    serial.onFrame = [this] {
        dispatcher.DispatchTavoFrame();
        notify();
    };
    tavomsg.registerWith(dispatcher);
    setCallAnnouncer(&announcer);
    dispatcher.setHandler("0B", [this] { tickets.AnswerTicketKeys(); });
    views = std::make_unique<ConsoleViews>(*this);
    dailyReport = views.get();
    loop.stopStartupTimer = [this] { cancelAutoStart(); };
    loop.onTurn = [this] { notify(); };
    sound.soundIdle = [this] { return SoundIdle; };

    tmrACK->onTimeout = [this] { tmrACK_Timer(); };
    tmrTime->onTimeout = [this] { tmrTime_Timer(); };
    tmrReset->onTimeout = [this] { tmrReset_Timer(); };
    tmrStart->onTimeout = [this] { tmrStart_Timer(); };
    daySaveTimer->onTimeout = [this] { day.saveIfChanged(); };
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
    // What saves killed halfway left behind goes before anything is loaded.
    if (!dataDir_.isEmpty())
        DataFolder::removeStaleSaveTemporaries(dataDir_);
    startup.LoadStartupSettings(platform_.settings(), link);
    password.upgradePlain();
    // The load step runs before the port is configured and opened.
    Form_Load();
    if (platform_.hasEnded())
        return; // the load step ended the program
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
    MidnightArmed = true;
    day.InitDefault();
    // A display-code table that cannot be read ends the program here, before the day
    // is loaded or anything is opened, and without the closing steps.
    if (!LoadVniTable(dataDir_, VniTable)) {
        endingWithoutClosingSteps_ = true;
        platform_.messageBoxes().show(QStringLiteral("Can't load VNI code table!"), QStringLiteral("Vizu vero ra"),
                                      MessageBoxes::Icon::Information, MessageBoxes::Kind::Fatal);
        platform_.endProgram();
        return;
    }
    // Today's day file, or a fresh day with the start-number dialog.
    day.LoadNum();
    // Reading the speaker lists loads sound.txt; the tables stay as read for the run.
    soundMain.LoadSoundTables(sound.settings(), dataDir_);
    soundMain.InitSoundQueue();
    soundMainForm.Snd_init();
    for (int i = 1; i <= 15; ++i)
        window.Check1[i] = false;
    window.chkMain = {false, false};
    tmrStart->start(5000);
    tmrReset->start(50000);
    daySaveTimer->start(DaySaveIntervalMs);
    tmrTime->start(5000);
    day.AutoPrintDone = false;
    day.TimePlayed.fill(false);
    soundMain.TestFullMode = false;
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
    SoundIdle = soundMain.IsSoundQueueEmpty();
    notify();
    tmrACK->start(2000);
}

void Console::tmrTime_Timer()
{
    tmrTime->stop();
    clockTick();
    tmrTime->start(5000);
}

void Console::clockTick()
{
    const QTime now = platform_.clock().now().time();
    if (now.hour() == 0 && now.minute() == 0) {
        // The midnight reset: once, in the first tick of minute 00:00.
        if (MidnightArmed) {
            MidnightArmed = false;
            day.cmdReset_Click();
        }
    } else {
        MidnightArmed = true;
        // A new date without a tick in minute 00:00 (the machine slept through it).
        day.onClockTick();
    }

    if (!dailyReport) {
        time.PlayScheduledSounds(day.TimePlayed);
        return;
    }
    const QByteArray reportTime = dailyReport->txtPrint();
    // 00:00 or an unreadable time switches off the report and the scheduled sounds.
    if (!mTime::ClockStepsEnabled(reportTime))
        return;
    const auto at = mTime::ReadTimeOfDay(reportTime);
    const QTime printNow = platform_.clock().now().time();
    if (printNow.hour() == at->hour && printNow.minute() == at->minute && !day.AutoPrintDone) {
        // A report that failed partway is run again by the next tick in its minute.
        if (!dailyReport->cmdPrint_Click())
            return;
        day.AutoPrintDone = true;
    }
    time.PlayScheduledSounds(day.TimePlayed);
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

void Console::cmdStopSnd_Click()
{
    sound.Mpl1().stop();
    sound.Mpl2().stop();
}

void Console::cmdExit_Click()
{
    loop.cmdStop_Click();
    Form_QueryUnload();
}

void Console::Form_QueryUnload()
{
    // The closing steps run once, whatever asked first (Exit, the close box, a signal).
    // A close request (a system shut-down) while the table's message is open ends the
    // program too, without the closing steps: they would save the day not yet loaded
    // over today's day file.
    if (endingWithoutClosingSteps_) {
        platform_.endProgram();
        return;
    }
    if (closing_)
        return;
    closing_ = true;
    tmrReset->stop();
    daySaveTimer->stop();
    // The day's tickets first: a slow or huge settings file must not hold them up.
    // A ticket still printing (the exit came inside its printer's wait) is saved as
    // waiting: its number is issued. The writer writes it while the settings
    // files are written here.
    day.SaveNum();
    // The group and secondary-list settings are written again at every exit.
    stores.unloadForExit();
    sound.closeForExit();
    // A disk that hangs holds the exit no longer than this; the day file then
    // keeps its last complete save and the exit status says it is not the last.
    daySavedAtExit_ = day.finishSaves(ExitSaveWaitMs);
    Form_Unload();
}

void Console::Form_Unload()
{
    tmrStart->stop();
    soundMainForm.Form_QueryUnload(); // "Close" to the announcement player
    serial.CloseComPort();
    if (windowPosition) {
        if (const auto pos = windowPosition()) {
            startup.PosX = pos->x();
            startup.PosY = pos->y();
        }
    }
    startup.SaveStartupSettings(platform_.settings(), link);
    serial.CloseComPort();
    // Whoever started us learns that the day's tickets are not on disk.
    platform_.endProgram(daySavedAtExit_ ? 0 : 1);
}
