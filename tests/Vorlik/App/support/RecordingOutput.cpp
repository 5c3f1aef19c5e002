/*
 * Keeps a list of the sources handed to it and plays none of them; a test pulls their blocks out
 * through Drain. AddSource refuses a source while the output is not open.
 */
#include "support/RecordingOutput.h"

bool RecordingOutput::Open(const vAudioFormat& format)
{
    if (refuseOpen)
        return false;
    // Opening again while already open succeeds but keeps the first format.
    if (!open)
        m_format = format;
    open = true;
    return true;
}

bool RecordingOutput::AddSource(vAudioSource* source, const vAudioFormat& format)
{
    locksWhileChanging.push_back(lockDepth);
    if (refuseSources || !open)
        return false;
    sources.push_back({ source, format });
    return true;
}

void RecordingOutput::RemoveSource(vAudioSource* source)
{
    locksWhileChanging.push_back(lockDepth);
    // Walks backwards so that an erase shifts only entries already visited; every entry of this
    // source goes.
    for (size_t i = sources.size(); i-- > 0;) {
        if (sources[i].source == source)
            sources.erase(sources.begin() + long(i));
    }
}

std::vector<u8> RecordingOutput::Drain(vAudioSource* source, int maxBlocks)
{
    std::vector<u8> bytes;
    for (int i = 0; i < maxBlocks; ++i) {
        const u8* block = nullptr;
        u32 count = source->NextBlock(block);
        if (count == 0) {
            // Reached only on an empty block; stopping at maxBlocks does not finish the source.
            source->Finished();
            break;
        }
        bytes.insert(bytes.end(), block, block + count);
        source->BlockTaken();
    }
    return bytes;
}
