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

}  // namespace cx
