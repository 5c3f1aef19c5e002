#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Network/Pipe/vCPipeHost.h"

class CTCPAppSocket;
class vCString;

// The pipe sockets of one application: listeners and connections, numbered,
// polled together and deleted once they are finished. The application object
// owns one and calls PollSockets from its heartbeat; each socket's GLib watch
// runs the same poll as soon as its descriptor is ready. A poll never runs
// inside another.
class CPipeSocketList : public vCPipeHost {
public:
    CPipeSocketList() = default;
    ~CPipeSocketList() override;
    CPipeSocketList(const CPipeSocketList&) = delete;
    CPipeSocketList& operator=(const CPipeSocketList&) = delete;

    // Marks the sockets active (the heartbeat polls them from now on) and
    // starts networking the first time. The listen and connect operations
    // call it.
    void EnableNetworking();

    // Listens on 127.0.0.1:port (port 0: the kernel picks one; the listener's
    // port field tells). A listener already on the port is closed at once and
    // dropped by the next poll. 24 when no socket can be made, 5 when the
    // list cannot grow, else the socket's answer.
    u32 ListenPipe(u16 port);
    // 0 when a listener on the port was stopped, 1 when there was none.
    u32 StopListening(u16 port);
    // 5 when the list is full (maxConnections); else as the socket's
    // ConnectToAddress or ConnectToHost, and *outID is the new id.
    u32 ConnectPipeToAddress(u32* outID, u32 address, u16 port);
    u32 ConnectPipeToHost(u32* outID, const vCString& hostAndPort);
    // A new socket, already numbered and listed; null when none can be made
    // or the list is full.
    CTCPAppSocket* NewPipeSocket();
    // Numbers the socket and lists it; 5 (not listed, still numbered) when
    // the list is full or cannot grow.
    u32 AddPipeSocket(CTCPAppSocket* socket);
    u32 AcceptPipeSocket(CTCPAppSocket* socket) override;
    bool IsPolling() const override { return m_polling != 0; }

    eResult GetConnections(vCArray<CPipeConnectionInfo>& out) const;
    eResult GetOutgoingConnections(vCArray<CPipeConnectionInfo>& out) const;
    eResult GetIncomingConnections(vCArray<CPipeConnectionInfo>& out) const;

    // Every listener's then every connection's events, then the finished
    // ones are deleted. Does nothing (and answers false) when called from
    // inside a poll.
    bool PollSockets();
    bool PollAll() { return PollSockets(); }
    // Deletes every socket; inside a poll, they are closed now and deleted
    // when the poll ends.
    void CloseAllSockets();

    // 1 drops the connection; the list keeps it for 0.
    virtual u32 OnPipeConnection(const CPipeConnectionInfo* info);
    u32 OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile* payload) override;

    // Networking was started; the heartbeat polls while socketsActive is set.
    u32 networkingStarted { 0 };
    u32 socketsActive { 0 };
    vCArray<CTCPAppSocket*> listeners;
    vCArray<CTCPAppSocket*> connections;
    // Connections at most; more are refused at accept.
    i32 maxConnections { 64 };
    // Numbers connections for the life of the process.
    static u32 nextPipeSocketID;

private:
    static bool Wake(void* self);
    CTCPAppSocket* NewSocket();
    void Watch(CTCPAppSocket* socket);
    u32 Connected(CTCPAppSocket* socket, u32* outID, u32 result);
    eResult AppendInfo(vCArray<CPipeConnectionInfo>& out, i32 which) const;
    static void DeleteFinished(vCArray<CTCPAppSocket*>& list);
    void ArmAll();

    u32 m_polling { 0 };
};
