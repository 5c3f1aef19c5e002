#include "Vorlik/Platform/vPlatform.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {
vPlatform* gPlatform = nullptr;
}

vPlatform::~vPlatform()
{
    StopHeartbeat();
    if (gPlatform == this)
        Install(nullptr);
}

vPlatform* vPlatform::Get()
{
    return gPlatform;
}

void vPlatform::Install(vPlatform* platform)
{
    gPlatform = platform;
    SetSystemHost(platform);
}

bool vPlatform::GetWorkingFolder(std::string& folder)
{
    std::vector<char> buffer(1024);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            return false;
        buffer.resize(buffer.size() * 2);
    }
    folder = buffer.data();
    return true;
}

void vPlatform::StartHeartbeat(HeartbeatFunc tick, void* context)
{
    StopHeartbeat();
    m_tick = tick;
    m_tickContext = context;
    m_heartbeatSource = g_timeout_add(10, OnHeartbeat, this);
}

void vPlatform::StopHeartbeat()
{
    if (m_heartbeatSource)
        g_source_remove(m_heartbeatSource);
    m_heartbeatSource = 0;
    m_tick = nullptr;
}

int vPlatform::OnHeartbeat(void* self)
{
    auto* platform = static_cast<vPlatform*>(self);
    if (platform->m_tick)
        platform->m_tick(platform->m_tickContext);
    return G_SOURCE_CONTINUE;
}
