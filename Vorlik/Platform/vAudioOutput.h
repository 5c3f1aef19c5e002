#pragma once

#include "Vorlik/Core/Types.h"

// The format of a block of samples: 8-bit unsigned or 16-bit signed
// little-endian, one or two interleaved channels.
struct vAudioFormat {
    i32 rate { 44100 };
    i32 channels { 2 };
    i32 bits { 16 };
};

// Something that plays through the output. Its calls come on the output's
// own thread, with the output locked; they must not allocate, block or
// report anything.
class vAudioSource {
public:
    virtual ~vAudioSource() = default;
    // The next block of samples in the source's format, or 0 bytes when it
    // has no more. The block stays untouched until BlockTaken.
    virtual u32 NextBlock(const u8*& bytes) = 0;
    // The output has copied the block NextBlock gave; its storage is free.
    virtual void BlockTaken() = 0;
    // Everything the source gave has been played; called once.
    virtual void Finished() = 0;
};

// The process's one audio output: a device in 16-bit samples to which
// every source is converted and mixed with saturation. The main thread
// holds the lock while it adds or removes sources or reads state that the
// sources' calls change.
class vAudioOutput {
public:
    virtual ~vAudioOutput() = default;

    // The process's output.
    static vAudioOutput& Get();

    // Opens the device in `format` (its bits are always 16), unless it is
    // open. When the system has no usable device, the output falls back to
    // a silent one that still plays in real time. False only when even
    // that cannot be opened. Playback starts with the first source.
    virtual bool Open(const vAudioFormat& format = vAudioFormat()) = 0;
    // Closes the device; sources still added are dropped without a word.
    virtual void Close() = 0;
    // Called without the lock when a player has no voice left. While no
    // source is added the device is closed, so that nothing runs or wakes
    // for it, until the next Open; an output without a thread of its own
    // has nothing to stop.
    virtual void Rest() { }
    virtual bool IsOpen() const = 0;
    // The format the device was opened in.
    virtual vAudioFormat GetFormat() const = 0;
    // True when the output plays into the silent fallback.
    virtual bool IsSilent() const = 0;

    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // Under the lock. False when the source cannot be played (the output is
    // not open, or memory runs out); the source is then not kept.
    virtual bool AddSource(vAudioSource* source, const vAudioFormat& format) = 0;
    // Under the lock; the source is not called again once this returns.
    virtual void RemoveSource(vAudioSource* source) = 0;
};

// Holds the output's lock for a scope.
class vAudioLock {
public:
    explicit vAudioLock(vAudioOutput& output)
        : m_output(output)
    {
        m_output.Lock();
    }
    ~vAudioLock() { m_output.Unlock(); }
    vAudioLock(const vAudioLock&) = delete;
    vAudioLock& operator=(const vAudioLock&) = delete;

private:
    vAudioOutput& m_output;
};
