#pragma once

#include "Vorlik/Core/vCArray.h"
#include "Vorlik/Core/vCCmdTarget.h"

class CSound;

// The interface sounds: five slots filled from resources 90000 to 90004
// when the interface is built, played on request while the owner's sound
// switch is on. A slot whose resource failed to load stays empty and its
// requests are silent.
class CDVXSound : public vCCmdTarget {
public:
    // Slot n holds resource 90000 + n, or null; owned.
    vCArray<CSound*> sounds;

    // `enabled` is the owner's switch, read at each request; null plays
    // always.
    explicit CDVXSound(const u32* enabled = nullptr);
    ~CDVXSound() override;

    // Fills the five slots from the application's resource file; always 0.
    eResult LoadSounds();
    // Plays the sound whose index the play message carries; always 0.
    u32 HandleMessage(vMessageID messageID, vCCmdTarget* sender, i64 param, u32 isSet) override;

private:
    void DeleteSounds();

    const u32* m_enabled;
};
