// The command line of the three programs, run as a user runs them: help, version and
// option errors before any GUI starts, so they work on a machine without a display.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs a program without a display and without a chosen Qt platform, unless extra
// environment says otherwise.
Outcome run(const QString& program, const QStringList& args, const QStringList& extraEnv = {},
            const QString& workDir = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    for (const QString& setting : extraEnv)
        env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(TEST_BIN_DIR "/" + program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    Outcome r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

const QStringList Programs = {"ostrel", "kesmar", "busim"};

// Everything in a folder, hidden files included, as one line.
std::string entriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).join(' ').toStdString();
}

TEST(CommandLine, HelpAndVersionGoToStdoutAndSucceedWithoutADisplay)
{
    for (const QString& program : Programs) {
        SCOPED_TRACE(program.toStdString());
        const Outcome help = run(program, {"--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: " + program.toUtf8() + " [options]")) << help.out.constData();
        EXPECT_TRUE(help.out.contains("--version"));
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(run(program, {"-h"}).out, help.out);

        const Outcome version = run(program, {"--version"});
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, program.toUtf8() + " " OSTREL_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(CommandLine, OptionErrorsGoToStderrUnderTheProgramsNameWithExitCode2)
{
    const QStringList badLines[] = {{"--bogus"}, {"stray"}, {"--dir"}};
    for (const QString& program : Programs) {
        for (const QStringList& args : badLines) {
            SCOPED_TRACE((program + " " + args.join(' ')).toStdString());
            const Outcome r = run(program, args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.err.startsWith(program.toUtf8() + ": ")) << r.err.constData();
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
            EXPECT_EQ(r.out, "");
        }
    }
    const Outcome port = run("kesmar", {"--port", "70000"});
    EXPECT_EQ(port.exitCode, 2);
    EXPECT_EQ(port.err, "kesmar: invalid port: 70000\n");
}

TEST(CommandLine, WindowProgramsWithoutAUsableDisplaySayHowToRunHeadless)
{
    // No display named at all, and one named that cannot be opened (Qt would abort):
    // an X display, a Wayland one, a platform that does not exist. The line names
    // what was tried, and the refused start leaves its folder as it was.
    const QStringList environments[] = {
        {}, {"DISPLAY=:999"}, {"WAYLAND_DISPLAY=wayland-missing"}, {"QT_QPA_PLATFORM=nosuchplatform"}};
    for (const QString program : {"ostrel", "kesmar"}) {
        for (const QStringList& env : environments) {
            SCOPED_TRACE((program + " " + env.join(' ')).toStdString());
            QTemporaryDir dir;
            const Outcome r = run(program, {"--dir", dir.path()}, env);
            EXPECT_EQ(r.exitCode, 2) << "no abort";
            EXPECT_TRUE(r.err.startsWith(program.toUtf8() + ": ")) << r.err.constData();
            EXPECT_TRUE(r.err.contains("QT_QPA_PLATFORM=offscreen")) << r.err.constData();
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
            if (!env.isEmpty()) {
                EXPECT_TRUE(r.err.contains("cannot open the display (" + env.first().toUtf8() + ")")) << r.err.constData();
            }
            EXPECT_EQ(entriesIn(dir.path()), "") << "a refused start wrote into its folder";
        }
    }
}

TEST(CommandLine, ADataFolderThatIsNotThereOrNotAFolderEndsTheWindowProgramsWithExitCode2)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("none");
    const QString file = dir.filePath("file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString path;
        QByteArray says;
    } cases[] = {
        {missing, "the folder " + missing.toUtf8() + " does not exist"},
        {file, file.toUtf8() + " is not a folder"},
        {"", "the folder name is empty (--dir \"\")"}, // not the current folder
    };
    for (const QString program : {"ostrel", "kesmar"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE((program + " --dir " + c.path).toStdString());
            QTemporaryDir current;
            const Outcome r = run(program, {"--dir", c.path}, {"QT_QPA_PLATFORM=offscreen"}, current.path());
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err, program.toUtf8() + ": " + c.says + "\n");
            EXPECT_EQ(entriesIn(current.path()), "") << "nothing written in the current folder";
        }
        // The help names the folder taken without --dir.
        EXPECT_TRUE(run(program, {"--help"}).out.simplified().contains("(default: the current folder)"));
    }
}

} // namespace
