/*
 * Saves the process's limit before lowering the soft one, so that Lift, or the destructor through
 * it, can put it back once.
 */
#include "support/FileSizeLimit.h"

#include <csignal>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    struct rlimit limited = m_old;
    limited.rlim_cur = bytes;
    set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    Lift();
}

void FileSizeLimit::Lift()
{
    if (set)
        setrlimit(RLIMIT_FSIZE, &m_old);
    set = false;
}
