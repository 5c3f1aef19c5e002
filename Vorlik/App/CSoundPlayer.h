#pragma once

#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCBaseObject.h"

class CSound;
class CSoundVoice;
class vAudioOutput;

// Plays sounds: every request makes a voice that plays through the
// process's audio output until it finishes or is stopped. Finished voices
// stay in the list, answering "not playing", until Idle removes them. All
// of it runs on the main thread.
class CSoundPlayer : public vCBaseObject {
public:
    // The list owns the voices.
    vCArray<CSoundVoice*> voices;

    // Plays through `output`, or the process's output when it is null.
    explicit CSoundPlayer(vAudioOutput* output = nullptr);
    virtual ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // The new voice's id; -1 when no voice could be made or listed. A voice
    // that could not start stays listed, finished, until Idle.
    i32 Play(CSound* sound, i32 semitones);
    // `plays` times, or endlessly for -1.
    i32 PlayWithLoops(CSound* sound, i32 plays, i32 semitones);
    // 1 while a listed voice with that id has not finished.
    u32 IsVoicePlaying(i32 id);
    void StopSound(CSound* sound);
    void StopVoice(i32 id);
    // Removes the finished voices.
    void Idle();
    void DisposeAll();

    vAudioOutput& GetOutput() { return *m_output; }

private:
    template<typename Match>
    void RemoveVoices(Match match);

    vAudioOutput* m_output;
};

// The application's player, which CSound stops and plays through; the
// application registers its own for as long as it lives.
CSoundPlayer* GetAppSoundPlayer();
void SetAppSoundPlayer(CSoundPlayer* player);
