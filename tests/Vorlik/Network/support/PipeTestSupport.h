#pragma once

#include <string>
#include <vector>

#include "Vorlik/Network/Pipe/CPipeSocketList.h"
#include "Vorlik/Network/Sockets/CTCPAppSocket.h"
#include "support/NetTestSupport.h"

// One delivered message, with the number of pieces received before it was
// complete (so two messages of one piece share the number).
struct PipeMessage {
    u32 id;
    u32 code;
    std::string payload;
    u32 piece;
};

// A socket list that records what the application would be told, answering
// as a test asks; and counts the pieces and callbacks of its sockets.
class RecordingList : public CPipeSocketList {
public:
    u32 OnPipeConnection(const CPipeConnectionInfo* info) override;
    u32 OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile* payload) override;

    // Counts the socket's pieces and failed and broken callbacks here.
    void Observe(CTCPAppSocket* socket);
    CTCPAppSocket* Find(u32 id);

    std::vector<PipeMessage> messages;
    std::vector<CPipeConnectionInfo> offered;
    u32 connectionAnswer { 0 };
    u32 messageAnswer { 0 };
    u32 failed { 0 };
    u32 broken { 0 };
    std::vector<u32> pieceSizes;
    // Messages delivered when each piece arrived (before it was read).
    std::vector<size_t> messagesAtPiece;
};

// The Python peer of pipe_peer.py in one of its modes, listening; its port.
class PythonPipePeer : public PeerProcess {
public:
    bool Start(const std::vector<std::string>& arguments);
    u16 port { 0 };
};
