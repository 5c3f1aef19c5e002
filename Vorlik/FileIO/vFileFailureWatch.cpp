#include "Vorlik/FileIO/vFileFailureWatch.h"

namespace {

thread_local vFileFailureWatch* tInnermost = nullptr;

}

vFileFailureWatch::vFileFailureWatch()
    : m_outer(tInnermost)
{
    tInnermost = this;
}

// Watches end in the reverse order of their making, being scoped.
vFileFailureWatch::~vFileFailureWatch()
{
    tInnermost = m_outer;
}

void NoteFileFailure(int error)
{
    if (error != 0 && tInnermost && tInnermost->m_error == 0)
        tInnermost->m_error = error;
}
