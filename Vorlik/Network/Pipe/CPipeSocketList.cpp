/*
 * Owns the listening and the connected pipe sockets in two arrays and drives them through
 * PollSockets, which the sockets' watches also reach through Wake. A pass runs the listeners'
 * events, then the connections', deletes the entries marked closed and re-arms the watches of the
 * rest. While the events run, a listed socket is marked closed instead of deleted, because the
 * loops and the socket's own handler may still be using it. Connections are numbered from a
 * process-wide counter before they are listed.
 */
#include "Vorlik/Network/Pipe/CPipeSocketList.h"

#include <arpa/inet.h>

#include "Vorlik/Network/Sockets/CTCPAppSocket.h"

u32 CPipeSocketList::nextPipeSocketID = 1;

namespace {

enum eWhich : i32 { eAll, eOutgoing, eIncoming };

}

CPipeSocketList::~CPipeSocketList()
{
    // With the flag still set, CloseAllSockets would only mark the sockets and nothing would be
    // left to delete them.
    m_polling = 0;
    CloseAllSockets();
}

bool CPipeSocketList::Wake(void* self)
{
    return static_cast<CPipeSocketList*>(self)->PollSockets();
}

CTCPAppSocket* CPipeSocketList::NewSocket()
{
    CTCPAppSocket* socket = new CTCPAppSocket;
    if (socket)
        socket->host = this;
    return socket;
}

void CPipeSocketList::Watch(CTCPAppSocket* socket)
{
    socket->SetWatch(&CPipeSocketList::Wake, this);
}

void CPipeSocketList::EnableNetworking()
{
    socketsActive = 1;
    if (networkingStarted)
        return;
    CTCPSocket::InitNetworking();
    networkingStarted = 1;
}

u32 CPipeSocketList::ListenPipe(u16 port)
{
    EnableNetworking();
    // The old listener has to let go of the port before Bind asks for it. Port 0 stops nothing,
    // since a live listener carries the number it was really bound to.
    StopListening(port);
    CTCPAppSocket* socket = NewSocket();
    if (!socket)
        return eCreateFailed;
    u32 result = socket->Open(port);
    if (result == eSuccess)
        result = socket->Bind(port, 0);
    if (result == eSuccess)
        result = socket->Listen();
    if (result != eSuccess) {
        delete socket;
        return result;
    }
    // Read back from the bound address, in network byte order, because the argument may be 0.
    socket->port = ntohs(socket->boundAddress.sin_port);
    if (listeners.Add(socket) != eSuccess) {
        delete socket;
        return eOutOfMemory;
    }
    // Comes after every step that can fail, so the early exits above delete a socket this list has
    // not yet watched.
    Watch(socket);
    return eSuccess;
}

u32 CPipeSocketList::StopListening(u16 port)
{
    for (CTCPAppSocket* listener : listeners) {
        if (listener->closed || listener->port != port)
            continue;
        listener->Disconnect();
        listener->port = 0;
        // Marked only: deleting here could free a listener that a poll in progress is still
        // working on. DeleteFinished removes it later.
        listener->closed = 1;
        return eSuccess;
    }
    return eGenericFailure;
}

u32 CPipeSocketList::Connected(CTCPAppSocket* socket, u32* outID, u32 result)
{
    // The socket is already in connections, so a failed one stays there as well, until it is
    // marked closed and a poll deletes it. Only success writes *outID.
    Watch(socket);
    if (result != eSuccess)
        return result;
    if (outID)
        *outID = u32(socket->id);
    return eSuccess;
}

u32 CPipeSocketList::ConnectPipeToAddress(u32* outID, u32 address, u16 port)
{
    EnableNetworking();
    // Tested ahead of NewPipeSocket, which answers null for a full list too; the caller would then
    // get eCreateFailed instead of eOutOfMemory.
    if (connections.count >= maxConnections)
        return eOutOfMemory;
    CTCPAppSocket* socket = NewPipeSocket();
    if (!socket)
        return eCreateFailed;
    return Connected(socket, outID, socket->ConnectToAddress(address, port));
}

u32 CPipeSocketList::ConnectPipeToHost(u32* outID, const vCString& hostAndPort)
{
    EnableNetworking();
    if (connections.count >= maxConnections)
        return eOutOfMemory;
    CTCPAppSocket* socket = NewPipeSocket();
    if (!socket)
        return eCreateFailed;
    u32 result = socket->ConnectToHost(hostAndPort);
    if (result == eBadParameter)
        socket->closed = 1;
    return Connected(socket, outID, result);
}

CTCPAppSocket* CPipeSocketList::NewPipeSocket()
{
    CTCPAppSocket* socket = NewSocket();
    if (!socket)
        return nullptr;
    if (AddPipeSocket(socket) != eSuccess) {
        delete socket;
        return nullptr;
    }
    return socket;
}

u32 CPipeSocketList::AddPipeSocket(CTCPAppSocket* socket)
{
    // The number is spent even when the list refuses the socket, so ids can have gaps: if the
    // refused one took 70, the next gets 71.
    socket->id = i32(nextPipeSocketID++);
    if (connections.count >= maxConnections)
        return eOutOfMemory;
    return connections.Add(socket);
}

u32 CPipeSocketList::AcceptPipeSocket(CTCPAppSocket* socket)
{
    socket->host = this;
    if (AddPipeSocket(socket) != eSuccess) {
        // Nobody else would own it: the connection is refused.
        delete socket;
        return eOutOfMemory;
    }
    Watch(socket);
    CPipeConnectionInfo info { u32(socket->id), socket->remoteAddress };
    u32 answer = OnPipeConnection(&info);
    // Only 1 drops the connection; another non-zero answer is passed up and the socket stays. It
    // is not deleted here, since it is already listed and the caller may still hold it.
    if (answer == 1)
        socket->closed = 1;
    return answer;
}

eResult CPipeSocketList::AppendInfo(vCArray<CPipeConnectionInfo>& out, i32 which) const
{
    // Adds to whatever out already holds. A connection marked closed is still reported until a
    // poll deletes it.
    for (const CTCPAppSocket* socket : connections) {
        if ((which == eOutgoing && socket->accepted) || (which == eIncoming && !socket->accepted))
            continue;
        // An entry that finds no memory is left out; the rest still come.
        out.Add(CPipeConnectionInfo { u32(socket->id), socket->remoteAddress });
    }
    return eSuccess;
}

eResult CPipeSocketList::GetConnections(vCArray<CPipeConnectionInfo>& out) const
{
    return AppendInfo(out, eAll);
}

eResult CPipeSocketList::GetOutgoingConnections(vCArray<CPipeConnectionInfo>& out) const
{
    return AppendInfo(out, eOutgoing);
}

eResult CPipeSocketList::GetIncomingConnections(vCArray<CPipeConnectionInfo>& out) const
{
    return AppendInfo(out, eIncoming);
}

void CPipeSocketList::DeleteFinished(vCArray<CTCPAppSocket*>& list)
{
    // Survivors slide down in order: A, B (closed), C becomes A, C with kept at 2, and SetSize
    // cuts the stale tail. kept never passes i, so no unread entry is overwritten.
    i32 kept = 0;
    for (i32 i = 0; i < list.count; ++i) {
        if (list[i]->closed)
            delete list[i];
        else
            list[kept++] = list[i];
    }
    list.SetSize(kept);
}

void CPipeSocketList::ArmAll()
{
    for (CTCPAppSocket* socket : listeners)
        socket->ArmWatch();
    for (CTCPAppSocket* socket : connections)
        socket->ArmWatch();
}

bool CPipeSocketList::PollSockets()
{
    // A handler that got back here could otherwise have its own socket deleted while it is still
    // running.
    if (m_polling)
        return false;
    m_polling = 1;
    // Counts are read afresh: a connection accepted by a listener is polled
    // in the same pass.
    for (i32 i = 0; i < listeners.count; ++i)
        listeners[i]->ProcessEvents();
    // Goes by index because a handler may add to connections during the loop, which can move the
    // array's storage.
    for (i32 i = 0; i < connections.count; ++i)
        connections[i]->ProcessEvents();
    DeleteFinished(listeners);
    DeleteFinished(connections);
    m_polling = 0;
    // Last, so that only surviving sockets are armed and a watch that fires afterwards finds
    // m_polling at 0 and is not turned away.
    ArmAll();
    return true;
}

void CPipeSocketList::CloseAllSockets()
{
    // PollSockets is still walking both arrays, so their entries stay in place for DeleteFinished.
    // Listeners are disconnected at once, connections only marked.
    if (m_polling) {
        for (CTCPAppSocket* socket : listeners) {
            socket->Disconnect();
            socket->closed = 1;
        }
        for (CTCPAppSocket* socket : connections)
            socket->closed = 1;
        return;
    }
    for (CTCPAppSocket* socket : listeners)
        delete socket;
    for (CTCPAppSocket* socket : connections)
        delete socket;
    listeners.RemoveAll();
    connections.RemoveAll();
}

u32 CPipeSocketList::OnPipeConnection(const CPipeConnectionInfo*)
{
    return 0;
}

u32 CPipeSocketList::OnPipeMessage(const CPipeConnectionInfo*, u32, vCMemFile*)
{
    return 0;
}
