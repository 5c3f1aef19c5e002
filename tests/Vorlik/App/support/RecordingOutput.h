#pragma once

#include <vector>

#include "Vorlik/Platform/vAudioOutput.h"

// An audio output without a device: the test drains its sources itself, on
// its own thread, and sees every block they hand over.
class RecordingOutput final : public vAudioOutput {
public:
    struct Entry {
        vAudioSource* source;
        vAudioFormat format;
    };

    bool Open(const vAudioFormat& format) override;
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    vAudioFormat GetFormat() const override { return m_format; }
    bool IsSilent() const override { return true; }
    void Lock() override { ++lockDepth; }
    void Unlock() override { --lockDepth; }
    bool AddSource(vAudioSource* source, const vAudioFormat& format) override;
    void RemoveSource(vAudioSource* source) override;

    // Takes every block from the source, as the device would, until it has
    // no more; then tells it that it finished. The bytes, in order.
    std::vector<u8> Drain(vAudioSource* source, int maxBlocks = 1000);

    bool open { false };
    bool refuseOpen { false };
    bool refuseSources { false };
    int lockDepth { 0 };
    // Locks held while sources were added or removed; always 1 when the
    // caller locks as it must.
    std::vector<int> locksWhileChanging;
    std::vector<Entry> sources;

private:
    vAudioFormat m_format;
};
