/*
 * Builds only the conditions asked for, each kept alive by its member, and combines their success
 * in held.
 */
#include "support/FileFailureConditions.h"

FileFailureConditions::FileFailureConditions(bool unprivileged, bool fullDisk)
{
    if (unprivileged) {
        m_user = std::make_unique<UnprivilegedFiles>();
        held = m_user->held;
    }
    if (fullDisk) {
        m_disk = std::make_unique<FileSizeLimit>(1024);
        held = held && m_disk->set;
    }
}
