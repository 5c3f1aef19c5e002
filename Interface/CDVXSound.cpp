#include "Interface/CDVXSound.h"

#include "Interface/InterfaceMessages.h"
#include "Vorlik/App/CSound.h"

CDVXSound::CDVXSound(const u32* enabled)
    : m_enabled(enabled)
{
}

CDVXSound::~CDVXSound() { DeleteSounds(); }

void CDVXSound::DeleteSounds()
{
    for (CSound* sound : sounds)
        delete sound;
    sounds.RemoveAll();
}

// Index n always stands for resource 90000 + n, so a failed load still
// takes its slot.
eResult CDVXSound::LoadSounds()
{
    DeleteSounds();
    for (i32 n = 0; n < kUISoundCount; ++n) {
        CSound* sound = CSound::CreateFromRes(kFirstUISoundID + u32(n));
        // Without room for this slot the later ones would take wrong
        // indexes: they stay unloaded.
        if (sounds.Add(sound) != eSuccess) {
            delete sound;
            break;
        }
    }
    return eSuccess;
}

u32 CDVXSound::HandleMessage(vMessageID messageID, vCCmdTarget*, i64 param, u32)
{
    if (messageID != kPlaySoundMessage || (m_enabled && !*m_enabled))
        return eSuccess;
    // The whole 64-bit index is compared, so 2^32 is not taken for 0.
    if (param < 0 || param >= i64(sounds.count) || !sounds[i32(param)])
        return eSuccess;
    PlaySoundResource(sounds[i32(param)], 0);
    return eSuccess;
}
