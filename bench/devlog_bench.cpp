// Developer log figures: entries per second in debug mode, and the cost of attaching the logs of
// 20 workers (each of 5,000 lines) to the client's log, as the process client does at the end of a run.
#include "diagnostics/tmv_dev_log.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace veltra::diagnostics;

int main() {
    {
        TmvDevLog log(teCliente);
        log.setDebugMode(true);
        const int n = 200000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) log.Add(QStringLiteral("Empleado procesado"), i);
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("Add(text, value): %d entries in %.3f s, %.0f entries/s\n", n, s, n / s);
    }
    {
        TmvDevLog worker(teServidor);
        worker.setDebugMode(true);
        for (int i = 0; i < 5000; ++i) worker.Add(QStringLiteral("Liquidando empleado"), i);
        const QString text = worker.GetLog();
        TmvDevLog client(teCliente);
        client.setDebugMode(true).Add(QStringLiteral("Inicio"));
        QElapsedTimer t;
        t.start();
        for (int w = 0; w < 20; ++w) client.AttachLog(text);
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("AttachLog: 20 worker logs of 5000 lines (%lld lines in all) in %.3f s\n",
                    static_cast<long long>(client.Lines().size()), s);
    }
    return 0;
}
