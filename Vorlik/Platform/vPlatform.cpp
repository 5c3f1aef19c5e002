#include "Vorlik/Platform/vPlatform.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "Vorlik/Core/vHeartbeatDemand.h"
#include "Vorlik/Platform/vFileDialogRequest.h"
#include "Vorlik/Platform/vInputRouter.h"
#include "Vorlik/Platform/vWindowHost.h"
#include "Vorlik/Platform/vWindowNotice.h"

namespace {
vPlatform* gPlatform = nullptr;
}

vPlatform::~vPlatform()
{
    StopHeartbeat();
    vDesktop::RemovePrivateTemporaryFolder();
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
    SetDesktopHost(platform);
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
    m_heartbeat.Start(kHeartbeatMicroseconds, OnHeartbeat, this);
}

void vPlatform::StopHeartbeat()
{
    m_heartbeat.Stop();
    m_tick = nullptr;
}

CIntPoint vPlatform::GetPointerOnScreen() const
{
    CIntPoint at;
    vInputRouter::Get().State().GetPointerOnScreen(at.x, at.y);
    return at;
}

bool vPlatform::ShowAlertInWindow(vWindowHost* window, const char* mainText, const char* informativeText)
{
    if (!m_notice || !window || !window->IsCreated())
        return false;
    return m_notice->Show(*window, mainText, informativeText);
}

void vPlatform::RunEventLoopOnce()
{
    vPumpScope pump;
    DispatchPending();
}

namespace {

gboolean EndWait(gpointer)
{
    return G_SOURCE_REMOVE;
}

// One pass of the main context that blocks until a source is ready, and
// `ms` at the longest (without limit when negative).
void IterateWithin(i32 ms)
{
    if (ms < 0) {
        g_main_context_iteration(nullptr, TRUE);
        return;
    }
    GSource* limit = g_timeout_source_new(guint(ms));
    g_source_set_callback(limit, EndWait, nullptr, nullptr);
    g_source_attach(limit, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    g_source_destroy(limit);
    g_source_unref(limit);
}

}

void vPlatform::RunEventLoopWaiting()
{
    vPumpScope pump;
    // Drawn here, the pass's own drawing does not end the sleep at once: a
    // tool painting at a pointer held still would go round without rest.
    DrawPresented();
    // Work kept since the beat rested (the pass that followed it) needs the
    // beats again.
    if (vHeartbeatDemand::IsKept())
        WakeHeartbeat();
    m_tickInPump = false;
    // The heartbeat's timer ends the sleep when its tick is due; without one
    // the sleep lasts a period at most. A source ready already ends it at
    // once, and the rest of what is pending then (a burst of input) is
    // dispatched in the same pass. A tick, at the lowest priority, comes
    // only when nothing else was ready, and another look now would end the
    // rest it may have begun.
    IterateWithin(m_heartbeat.IsRunning() ? -1 : i32(kHeartbeatMicroseconds / 1000));
    if (!m_tickInPump)
        DispatchPending();
}

bool vPlatform::MayDispatchMore(int dispatched, u32 buttonChanges)
{
    return dispatched < kMaxDispatchesPerPump && vInputRouter::Get().ButtonChanges() == buttonChanges;
}

void vPlatform::OnHeartbeat(void* self)
{
    auto* platform = static_cast<vPlatform*>(self);
    vInputRouter& router = vInputRouter::Get();
    if (router.IsPumping()) {
        // The beats end here as at a tick of the main loop: once they find
        // nothing under way, a loop that waits for input sleeps until some
        // comes. The rest begins inside the timer's own dispatch, where it
        // does not wake the loop. Input queued meanwhile waits for the tick
        // after the pump to deliver it: the beat may not rest over it.
        platform->m_tickInPump = true;
        if (vHeartbeatDemand::EndBeat() && !router.HasQueued())
            platform->RestHeartbeat();
        return;
    }
    router.DeliverQueued();
    if (platform->m_tick)
        platform->m_tick(platform->m_tickContext);
}

namespace {

vFileDialogRequest MakeRequest(const vCFileDialogSpec& spec)
{
    vFileDialogRequest request;
    request.kind = spec.kind;
    request.startPath = spec.startPath ? spec.startPath : "";
    request.defaultName = spec.defaultName ? spec.defaultName : "";
    for (i32 i = 0; spec.typeNames && i < spec.typeCount; ++i)
        request.typeNames.push_back(spec.typeNames[i] ? spec.typeNames[i] : "");
    request.selected = spec.selected;
    request.allFilesItem = spec.allFilesItem;
    if (spec.filter) {
        request.filter = [&spec](const std::string& path, bool isFolder, const std::string& contentType, int entry) {
            return spec.filter(spec.context, path.c_str(), isFolder, contentType.c_str(), entry);
        };
    }
    if (spec.rename) {
        request.rename = [&spec](const std::string& name, int from, int to, std::string& renamed) {
            vCHostText text;
            if (!spec.rename(spec.context, name.c_str(), from, to, text))
                return false;
            renamed.assign(text.Get(), text.Length());
            return true;
        };
    }
    return request;
}

}

eResult vPlatform::RunFileDialog(const vCFileDialogSpec& spec, vCFileDialogReply& reply)
{
    vFileDialogRequest request = MakeRequest(spec);
    vFileDialogResult result;
    result.selected = spec.selected;
    eResult answer = ShowFileDialog(request, result);
    if (answer != eSuccess)
        return answer;
    if (!reply.path.Set(result.path.c_str(), result.path.size()))
        return eOutOfMemory;
    reply.selected = result.selected;
    return eSuccess;
}

eResult vPlatform::ConfirmReplace(const char* path)
{
    return AskReplace(path ? path : "");
}

eResult vPlatform::GetSpecialFolder(eHostFolder which, vCHostText& path)
{
    std::string folder;
    bool found = false;
    switch (which) {
    case eHostFolder::kPreferences:
        found = vDesktop::GetPreferencesFolder(folder);
        break;
    case eHostFolder::kPreferencesMade:
        found = vDesktop::MakePreferencesFolder(folder);
        break;
    case eHostFolder::kDocuments:
        found = vDesktop::GetDocumentsFolder(folder);
        break;
    case eHostFolder::kTemporary:
        found = vDesktop::GetPrivateTemporaryFolder(folder);
        break;
    }
    if (!found) {
        // The folder that could not be made, and errno as it failed, for
        // the caller to name both.
        int reason = errno;
        if (!folder.empty())
            path.Set(folder.c_str(), folder.size());
        errno = reason;
        return eCreateFailed;
    }
    return path.Set(folder.c_str(), folder.size()) ? eSuccess : eOutOfMemory;
}

// A document whose type has no handler, or whose handler cannot be
// started, goes to the web browser, which shows most documents a program
// ships (pages, pictures, text).
eResult vPlatform::OpenPath(const char* path)
{
    std::string uri;
    if (!path || !vDesktop::FileUriOfPath(path, uri))
        return eFileNotFound;
    if (Launch(uri) || LaunchInBrowser(uri))
        return eSuccess;
    return eFileOpenError;
}

eResult vPlatform::OpenAddress(const char* address, bool fromOutside)
{
    if (!address || !g_uri_is_valid(address, G_URI_FLAGS_NONE, nullptr))
        return eFileNotFound;
    if (fromOutside && !vDesktop::IsOutsideAddressAllowed(address))
        return eFileNotFound;
    return Launch(address) ? eSuccess : eFileNotFound;
}

i32 vPlatform::CountVolumes()
{
    return i32(ListVolumes().size());
}

bool vPlatform::GetVolume(i32 index, vCVolumeInfo& volume)
{
    std::vector<vDesktop::Volume> volumes = ListVolumes();
    if (index < 0 || size_t(index) >= volumes.size())
        return false;
    const vDesktop::Volume& found = volumes[size_t(index)];
    return volume.name.Set(found.name.c_str(), found.name.size())
        && volume.mountPoint.Set(found.mountPoint.c_str(), found.mountPoint.size());
}
