// The core's log lines: printed on standard error and handed to the host's
// listeners.
#include "host/core_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace cx {

std::atomic<bool> g_logVerbose{false};
std::atomic<uint64_t> g_logLinesFormatted{0};

namespace {

const char *levelName(int level)
{
    switch (level) {
    case RETRO_LOG_DEBUG: return "DEBUG";
    case RETRO_LOG_INFO: return "INFO";
    case RETRO_LOG_WARN: return "WARN";
    case RETRO_LOG_ERROR: return "ERROR";
    default: return "?";
    }
}

}  // namespace

void logCb(enum retro_log_level level, const char *fmt, ...)
{
    if (!fmt)
        return;
    CoreHost &h = CoreHost::instance();
    const bool quiet = level == RETRO_LOG_DEBUG || level == RETRO_LOG_INFO;
    const bool print = !quiet || g_logVerbose.load();
    const bool heard = h.logListener || h.uiEventListener;
    // The core logs a great deal at debug level: a line that goes nowhere is
    // not even formatted.
    if (!print && !heard)
        return;

    // 1023 characters at most; longer lines are cut.
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    g_logLinesFormatted.fetch_add(1);

    if (level == RETRO_LOG_ERROR)
        h.noteCoreErrorLine(text);
    if (heard) {
        size_t len = strlen(text);
        while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r'))
            len--;
        const std::string line(text, len);
        if (h.logListener)
            h.logListener(level, line);
        h.emitLogLine(level, line);
    }
    if (print) {
        const size_t len = strlen(text);
        const bool ended = len > 0 && text[len - 1] == '\n';
        fprintf(stderr, "[core %s] %s%s", levelName(level), text, ended ? "" : "\n");
    }
}

void CoreHost::noteCoreErrorLine(const std::string &text)
{
    std::lock_guard<std::mutex> lock(loadErrorsMutex);
    if (loadErrorsOn)
        loadErrorLast = text;
}

void CoreHost::beginLoadErrors()
{
    std::lock_guard<std::mutex> lock(loadErrorsMutex);
    loadErrorsOn = true;
    loadErrorLast.clear();
}

std::string CoreHost::endLoadErrors()
{
    std::string line;
    {
        std::lock_guard<std::mutex> lock(loadErrorsMutex);
        loadErrorsOn = false;
        line.swap(loadErrorLast);
    }
    // The core's lines start with the part of it that speaks ("[CART] ");
    // the user is told what it said.
    size_t from = 0;
    while (from < line.size() && line[from] == ' ')
        from++;
    if (from < line.size() && line[from] == '[') {
        const size_t close = line.find(']', from);
        if (close != std::string::npos)
            from = close + 1;
    }
    while (from < line.size() && line[from] == ' ')
        from++;
    size_t end = line.size();
    while (end > from && (line[end - 1] == '\n' || line[end - 1] == '\r' || line[end - 1] == ' '))
        end--;
    return line.substr(from, end - from);
}

std::string CoreHost::withCoreReason(const std::string &failure, const std::string &reason)
{
    return reason.empty() ? failure : failure + ": " + reason;
}

}  // namespace cx
