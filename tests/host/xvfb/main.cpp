// The X11 test's entry: starts Debian's Xvfb on a display of its own (the server picks the number
// and writes it to a pipe), points the test at it with the xcb platform, and stops it at the end.
// When Xvfb cannot start the tests skip with the reason.
#include "xvfb/xvfb_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <string>

std::string g_xvfbProblem;

namespace {

// The display number Xvfb chose, or -1 (and the problem) when it did not start.
int startXvfb(pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) {
        g_xvfbProblem = "no se pudo crear la tubería para Xvfb";
        return -1;
    }
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Xvfb goes with the test program, however it ends, and never holds the test runner's
        // output pipes open after it
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(null);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[32] = {0};
    size_t n = 0;
    // Xvfb writes the number and a line end once it accepts clients.
    while (n < sizeof buffer - 1) {
        const ssize_t got = read(fds[0], buffer + n, sizeof buffer - 1 - n);
        if (got <= 0) break;
        n += size_t(got);
        if (buffer[n - 1] == '\n') break;
    }
    close(fds[0]);
    if (n == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        g_xvfbProblem = WIFEXITED(status) && WEXITSTATUS(status) == 127
                            ? "Xvfb no está instalado (paquete xvfb)"
                            : "Xvfb no arrancó";
        return -1;
    }
    return std::atoi(buffer);
}

}  // namespace

int main(int argc, char** argv) {
    // as the programs do: a peer that closes its end fails the call instead of ending the tests
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir root;
    qputenv("VELTRA_ROOT", QDir(root.path()).filePath("Veltra").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(root.path()).filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(root.path()).filePath("config").toUtf8());
    pid_t xvfb = -1;
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]) == "--gtest_list_tests";
    const int display = listing ? -1 : startXvfb(xvfb);
    if (display >= 0) {
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    return rc;
}
