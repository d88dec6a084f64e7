#include "BusSim.h"

#include "TavoFrame.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A run without its ETX that stays unfinished this long is logged as garbage.
constexpr int QuietMs = 500;
// While the other side of the line is closed, look again this often (never spin).
constexpr int RetryMs = 200;

bool makeRaw(int fd, QByteArray* error)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        *error = QByteArray("not a terminal: ") + std::strerror(errno);
        return false;
    }
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        *error = QByteArray("cannot set raw mode: ") + std::strerror(errno);
        return false;
    }
    return true;
}

QByteArray errnoText(const char* what)
{
    return QByteArray(what) + ": " + std::strerror(errno);
}

void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool isHexText(const QByteArray& s)
{
    return !s.isEmpty() && s.size() % 2 == 0
        && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

BusSim::BusSim(const BusScript& script, FILE* log, QObject* parent)
    : QObject(parent)
    , m_script(script)
    , m_log(log)
{
    m_clock.start();
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(QuietMs);
    connect(&m_quietTimer, &QTimer::timeout, this, &BusSim::flushQuietRun);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(RetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_readNotifier)
            m_readNotifier->setEnabled(true);
    });
}

BusSim::~BusSim()
{
    delete m_readNotifier;
    delete m_writeNotifier;
    delete m_stdinNotifier;
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_holdFd >= 0)
        ::close(m_holdFd);
}

bool BusSim::openPty(QByteArray* error)
{
    m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        *error = errnoText("posix_openpt");
        return false;
    }
    char name[256] = {};
    if (grantpt(m_fd) != 0 || unlockpt(m_fd) != 0 || ptsname_r(m_fd, name, sizeof name) != 0) {
        *error = errnoText("pseudo-terminal setup");
        return false;
    }
    m_devicePath = name;
    // Holding the slave open ourselves keeps its raw settings between the console's
    // opens and spares the master the hang-up while the console has it closed.
    m_holdFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_holdFd < 0) {
        *error = errnoText(name);
        return false;
    }
    if (!makeRaw(m_holdFd, error))
        return false;
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    return true;
}

bool BusSim::openDevice(const QByteArray& path, QByteArray* error)
{
    m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        *error = errnoText(path.constData());
        return false;
    }
    if (!isatty(m_fd)) {
        *error = path + " is not a terminal";
        return false;
    }
    m_devicePath = path;
    return makeRaw(m_fd, error);
}

void BusSim::start()
{
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &BusSim::readLine);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &BusSim::writePending);
    m_stdinNotifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_stdinNotifier, &QSocketNotifier::activated, this, &BusSim::readCommands);
}

void BusSim::readLine()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            for (const QByteArray& run : m_splitter.feed(QByteArray(buffer, n)))
                handleRun(run);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        lineGone(); // end of file or EIO: the other side is closed for now
        return;
    }
    if (m_splitter.hasPending())
        m_quietTimer.start();
    else
        m_quietTimer.stop();
}

void BusSim::lineGone()
{
    // The descriptor stays readable (hang-up) until the other side opens again:
    // stop listening and look again later instead of spinning on it.
    m_readNotifier->setEnabled(false);
    m_retryTimer.start();
    if (m_splitter.hasPending())
        m_quietTimer.start();
}

void BusSim::flushQuietRun()
{
    if (m_splitter.hasPending())
        handleRun(m_splitter.flush());
}

void BusSim::handleRun(const QByteArray& run)
{
    const std::optional<int> address = ValidFrameAddress(run);
    logLine("RX " + EscapedBytes(run) + (address ? " ok" : " bad"));
    if (!address)
        return;
    for (const QByteArray& line : m_tickets.received(*address, run))
        logLine(line);
    // A key press first, then the script (or a counter keypad's key list), then the
    // printers' own answer.
    std::optional<ScriptedAnswer> answer = m_tickets.takePress(*address, run);
    if (!answer) {
        const auto keypad = m_keypads.find(*address);
        answer = keypad != m_keypads.end() ? keypad->second.answer(run.mid(3, 2), run.mid(5, 9))
                                           : m_script.takeAnswer(*address);
    }
    if (!answer)
        answer = m_tickets.printerAnswer(*address);
    if (!answer)
        return;
    const QByteArray frame = BuildTavoFrame(*address, answer->code, answer->data);
    if (answer->delayMs == 0)
        sendToLine(frame);
    else
        QTimer::singleShot(answer->delayMs, Qt::PreciseTimer, this, [this, frame] { sendToLine(frame); });
}

void BusSim::sendToLine(const QByteArray& bytes)
{
    logLine("TX " + EscapedBytes(bytes));
    m_outgoing += bytes;
    writePending();
}

void BusSim::writePending()
{
    while (!m_outgoing.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_outgoing.constData(), m_outgoing.size());
        if (n > 0) {
            m_outgoing.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        // Nobody on the other side: what was meant for it is lost, as on a real line.
        std::fprintf(stderr, "busim: write to the line failed: %s\n", std::strerror(errno));
        m_outgoing.clear();
    }
    m_writeNotifier->setEnabled(false);
}

void BusSim::readCommands()
{
    // One read per notification: stdin is shared with the caller, so it stays blocking.
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return;
    if (n <= 0) {
        // End of input (or a terminal we may not read): keep serving the line.
        m_stdinNotifier->setEnabled(false);
        return;
    }
    m_stdinBuffer.append(buffer, n);
    for (qsizetype end; (end = m_stdinBuffer.indexOf('\n')) >= 0;) {
        const QByteArray line = m_stdinBuffer.left(end);
        m_stdinBuffer.remove(0, end + 1);
        const QByteArray reply = runCommand(line);
        if (!reply.isEmpty())
            say(reply);
    }
}

QByteArray BusSim::runCommand(const QByteArray& line)
{
    const QByteArray text = line.simplified();
    if (text.isEmpty())
        return {};
    const QList<QByteArray> words = text.split(' ');
    const QByteArray& command = words.front();
    QByteArray error;
    if (command == "answer" || command == "once") {
        if (words.size() != 4 && words.size() != 5)
            return "error: usage: " + command + " ADDR CODE DATA [DELAYMS]";
        const auto address = ParseBusAddress(words[1]);
        if (!address)
            return "error: address must be 0-255 or 0xHH: " + words[1];
        const auto answer = ParseScriptedAnswer(words[2], words[3], words.value(4), &error);
        if (!answer)
            return "error: " + error;
        if (command == "answer")
            m_script.setStanding(*address, *answer);
        else
            m_script.queueOnce(*address, *answer);
        return "ok";
    }
    if (command == "silent") {
        const auto address = words.size() == 2 ? ParseBusAddress(words[1]) : std::nullopt;
        if (!address)
            return "error: usage: silent ADDR";
        m_script.silence(*address);
        return "ok";
    }
    if (command == "raw") {
        const QByteArray hex = text.mid(4).replace(' ', "");
        if (!isHexText(hex))
            return "error: usage: raw HEXBYTES (pairs of hex digits)";
        sendToLine(QByteArray::fromHex(hex));
        return "ok";
    }
    if (command == "press") {
        if (words.size() != 2 && words.size() != 3)
            return "error: usage: press [ADDR] KEY[,KEY...]";
        const QByteArray option = words.size() == 3 ? words[1] + ':' + words[2] : words[1];
        return m_tickets.pressOption(option, &error) ? QByteArray("ok") : "error: " + error;
    }
    if (command == "quit") {
        if (words.size() != 1)
            return "error: usage: quit";
        QCoreApplication::quit();
        return "ok";
    }
    return "error: unknown command: " + command;
}

void BusSim::logLine(const QByteArray& text)
{
    const QByteArray line = "T=" + QByteArray::number(m_clock.elapsed()) + ' ' + text + '\n';
    std::fwrite(line.constData(), 1, line.size(), m_log);
    std::fflush(m_log);
}

bool MakeLink(const QByteArray& path, const QByteArray& target, QByteArray* error)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = path + " exists and is not a symlink; not replacing it";
            return false;
        }
        ::unlink(path.constData());
    }
    if (::symlink(target.constData(), path.constData()) != 0) {
        *error = errnoText(path.constData());
        return false;
    }
    return true;
}

void RemoveOwnLink(const QByteArray& path, const QByteArray& target)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    if (n >= 0 && QByteArray(buffer, n) == target)
        ::unlink(path.constData());
}
