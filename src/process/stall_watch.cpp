/*
 * Keeps two marks on the caller's clock: the last answer, which gives the silence shown to the
 * user, and the start of the current count, which decides when to ask. Starting sets both, while
 * answers and the choice to wait only move them forward. The intervals are clamped fractions of
 * the time-out.
 */
#include "process/stall_watch.h"

#include <algorithm>

namespace veltra::process {

StallWatch::StallWatch(qint64 stallTimeoutMs)
    : stall_(stallTimeoutMs > 0 ? stallTimeoutMs : kEsperaPorOmision) {}

void StallWatch::start(qint64 nowMs) {
    lastAnswer_ = countFrom_ = nowMs;
}

void StallWatch::answered(qint64 atMs) {
    if (atMs <= lastAnswer_) return;
    lastAnswer_ = atMs;
    countFrom_ = std::max(countFrom_, atMs);
}

bool StallWatch::due(qint64 nowMs) const {
    return nowMs - countFrom_ >= stall_;
}

qint64 StallWatch::silentSeconds(qint64 nowMs) const {
    return std::max<qint64>(0, nowMs - lastAnswer_) / 1000;
}

void StallWatch::keepWaiting(qint64 nowMs) {
    countFrom_ = std::max(countFrom_, nowMs);
}

qint64 StallWatch::shortCallTimeoutMs() const {
    return std::clamp<qint64>(stall_ / 8, 1000, 5000);
}

int StallWatch::pollIntervalMs(int usualMs) const {
    // The upper bound is held at 250 or more because clamp needs it no lower than the lower one.
    return int(std::clamp<qint64>(stall_ / 3, 250, std::max(250, usualMs)));
}

int StallWatch::checkIntervalMs() const {
    return int(std::clamp<qint64>(stall_ / 4, 100, 1000));
}

QString StallWatch::message(qint64 seconds) {
    return QStringLiteral("El servidor no responde desde hace %1 s").arg(seconds);
}

QString StallWatch::question(qint64 seconds) {
    return message(seconds) + QStringLiteral(".\r¿Desea seguir esperando?");
}

}  // namespace veltra::process
