/*
 * Keeps the list of playing voices and starts, finds and removes them for the application. A voice
 * is started first and listed afterwards. Every removal, whether by sound, by id, of finished
 * voices or of all, goes through RemoveVoices with a different test. The list is searched and
 * changed under the output's lock.
 */
#include "Vorlik/App/CSoundPlayer.h"

#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Platform/vAudioOutput.h"

namespace {
CSoundPlayer* gAppPlayer = nullptr;
}

CSoundPlayer* GetAppSoundPlayer()
{
    return gAppPlayer;
}

void SetAppSoundPlayer(CSoundPlayer* player)
{
    gAppPlayer = player;
}

CSoundPlayer::CSoundPlayer(vAudioOutput* output)
    : m_output(output ? output : &vAudioOutput::Get())
{
    voices.growBy = -1;
}

CSoundPlayer::~CSoundPlayer()
{
    DisposeAll();
    // Cleared only if still registered, so that another player set in the meantime stays in place.
    if (gAppPlayer == this)
        gAppPlayer = nullptr;
}

i32 CSoundPlayer::Play(CSound* sound, i32 semitones)
{
    return PlayWithLoops(sound, 1, semitones);
}

i32 CSoundPlayer::PlayWithLoops(CSound* sound, i32 plays, i32 semitones)
{
    CSoundVoice* voice = new CSoundVoice;
    if (!voice)
        return -1;
    // The result is not needed: a failed start leaves the voice done with id -1, which is what the
    // caller then gets.
    voice->Start(sound, plays, semitones, m_output);
    vAudioLock lock(*m_output);
    if (voices.Add(voice) != eSuccess) {
        voice->Stop();
        delete voice;
        return -1;
    }
    return voice->id;
}

u32 CSoundPlayer::IsVoicePlaying(i32 id)
{
    vAudioLock lock(*m_output);
    for (CSoundVoice* voice : voices) {
        if (voice->id == id && !voice->done)
            return 1;
    }
    return 0;
}

template<typename Match>
void CSoundPlayer::RemoveVoices(Match match)
{
    // Each voice leaves the output under the lock; only then is it freed.
    vCArray<CSoundVoice*> removed;
    {
        vAudioLock lock(*m_output);
        // Backwards, so that removing an entry does not shift those still to be visited.
        for (i32 i = voices.count - 1; i >= 0; --i) {
            CSoundVoice* voice = voices[i];
            if (!match(*voice))
                continue;
            voice->Stop();
            voices.RemoveAt(i, 1);
            // With no room to put it aside, the voice is freed at once; it has already been
            // stopped.
            if (removed.Add(voice) != eSuccess)
                delete voice;
        }
    }
    for (CSoundVoice* voice : removed)
        delete voice;
    // Nothing plays: the output need not run (or wake) until the next sound.
    if (voices.count == 0)
        m_output->Rest();
}

void CSoundPlayer::StopSound(CSound* sound)
{
    // Compares addresses only, so a sound may call this from its own destructor.
    RemoveVoices([sound](const CSoundVoice& voice) { return voice.sound == sound; });
}

void CSoundPlayer::StopVoice(i32 id)
{
    RemoveVoices([id](const CSoundVoice& voice) { return voice.id == id; });
}

void CSoundPlayer::Idle()
{
    RemoveVoices([](const CSoundVoice& voice) { return voice.done != 0; });
}

void CSoundPlayer::DisposeAll()
{
    RemoveVoices([](const CSoundVoice&) { return true; });
    voices.RemoveAll();
}
