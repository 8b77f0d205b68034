/*
 * Turns a worker's tagged input array into typed fields: each parameter is looked up by its tag,
 * and the numeric ones then pass through one parser that yields either an int or nothing.
 */
#include "server/generic/worker_params.h"

#include "protocol/packed_params.h"

namespace veltra::server {

namespace {

std::optional<int> numberOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int n = text->toInt(&ok);
    // Text such as "12a" or a value beyond int clears ok and gives nullopt, while "0" stays a real
    // 0.
    return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

WorkerParams WorkerParams::read(const VariantArray& input) {
    WorkerParams p;
    p.sessionId = protocol::SpecialParams::value(input, ParamTag::SessionId);
    p.thread = numberOf(protocol::SpecialParams::value(input, ParamTag::ThreadId));
    p.first = numberOf(protocol::SpecialParams::value(input, ParamTag::IdxMinimo));
    p.last = numberOf(protocol::SpecialParams::value(input, ParamTag::IdxMaximo));
    p.progressBuffer = numberOf(protocol::SpecialParams::value(input, ParamTag::ProgressBuffer));
    p.debug =
        protocol::SpecialParams::value(input, ParamTag::DebugMode).value_or(QString()) == QLatin1String("1");
    // The statement keeps its own blanks and line breaks: it is read from its element, not trimmed.
    const int sqlAt = protocol::SpecialParams::indexOf(input, ParamTag::Sql);
    // The element still starts with its tag, so the tag's length is skipped.
    if (sqlAt >= 0) p.sql = input[sqlAt].toString().mid(ParamTag::Sql.size());
    return p;
}

}  // namespace veltra::server
