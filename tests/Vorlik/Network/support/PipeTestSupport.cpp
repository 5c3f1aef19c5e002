/*
 * Records what a pipe socket list and its sockets report, for tests to compare afterwards, and
 * starts the Python peer they talk to. The list answers an offer or a message with the value a
 * test has set, while Observe routes a socket's callbacks back into the same list.
 */
#include "support/PipeTestSupport.h"

#include "Vorlik/Core/vCMemFile.h"
#include "support/ShellCommands.h"

namespace {

// The piece callback gets no context argument, so it finds its list here; the latest Observe call
// decides which.
RecordingList* g_recorder = nullptr;

void OnPiece(CTCPAppSocket*, CMemBlockT<char>*, u32 bytes)
{
    g_recorder->messagesAtPiece.push_back(g_recorder->messages.size());
    g_recorder->pieceSizes.push_back(bytes);
}

u32 OnFailed(CTCPAppSocket*, void* list)
{
    ++static_cast<RecordingList*>(list)->failed;
    return 0;
}

u32 OnBroken(CTCPAppSocket*, void* list)
{
    ++static_cast<RecordingList*>(list)->broken;
    return 0;
}

}

u32 RecordingList::OnPipeConnection(const CPipeConnectionInfo* info)
{
    offered.push_back(*info);
    return connectionAnswer;
}

u32 RecordingList::OnPipeMessage(const CPipeConnectionInfo* from, u32 code, vCMemFile* payload)
{
    std::string bytes(size_t(payload->GetDataSize()), '\0');
    if (!bytes.empty())
        payload->Read(bytes.data(), i32(bytes.size()));
    // The piece number counts from one: two messages completed by the third piece both get 3.
    messages.push_back({ from->id, code, bytes, u32(pieceSizes.size()) });
    return messageAnswer;
}

void RecordingList::Observe(CTCPAppSocket* socket)
{
    g_recorder = this;
    socket->rawDataCallback = &OnPiece;
    socket->failedCallback = &OnFailed;
    socket->failedContext = this;
    socket->brokenCallback = &OnBroken;
    socket->brokenContext = this;
}

CTCPAppSocket* RecordingList::Find(u32 id)
{
    for (CTCPAppSocket* socket : connections) {
        if (u32(socket->id) == id)
            return socket;
    }
    return nullptr;
}

bool PythonPipePeer::Start(const std::vector<std::string>& arguments)
{
    std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/Vorlik/Network/pipe_peer.py";
    if (!PeerProcess::Start("exec " + PythonCommand(script, arguments)))
        return false;
    std::string line = ReadLine(10000);
    // "port 4242" gives 4242; another opening or port 0 fails the start.
    if (line.rfind("port ", 0) != 0)
        return false;
    port = u16(std::stoi(line.substr(5)));
    return port != 0;
}
