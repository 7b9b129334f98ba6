#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// Makes every write beyond maxBytes in one file fail for as long as it
// lives, as a full disk would (root included). Where the system has no such
// limit, isActive() is false and the caller skips.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long maxBytes)
    {
#ifdef Q_OS_UNIX
        // Without this the process would be stopped by SIGXFSZ.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &previous) != 0)
            return;
        rlimit limited = previous;
        limited.rlim_cur = maxBytes;
        active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
#else
        Q_UNUSED(maxBytes);
#endif
    }

    ~FileSizeLimit()
    {
#ifdef Q_OS_UNIX
        if (active)
            setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
#endif
    }

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return active; }

private:
    bool active = false;
#ifdef Q_OS_UNIX
    rlimit previous = {};
    void (*previousHandler)(int) = SIG_DFL;
#endif
};
