#include "support/UnprivilegedFiles.h"

#include <sys/fsuid.h>
#include <unistd.h>

UnprivilegedFiles::UnprivilegedFiles()
{
    if (geteuid() != 0) {
        held = true;
        return;
    }
    setfsuid(kUser);
    // setfsuid answers the previous value whatever happens: asking again
    // with an impossible one tells what it is now.
    m_switched = uid_t(setfsuid(uid_t(-1))) == kUser;
    held = m_switched;
}

UnprivilegedFiles::~UnprivilegedFiles()
{
    if (m_switched)
        setfsuid(0);
}
