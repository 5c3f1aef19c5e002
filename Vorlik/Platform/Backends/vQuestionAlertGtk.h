#pragma once

#include "Vorlik/Platform/vQuestionAlert.h"

class vPlatformGtk;

// A modal GtkMessageDialog over the main window with the second answer,
// the cancel button and the first answer (the default) from left to right.
class vQuestionAlertGtk final : public vQuestionAlert {
public:
    explicit vQuestionAlertGtk(vPlatformGtk& platform)
        : m_platform(platform)
    {
    }
    bool Ask(const vQuestion& question, eQuestionAnswer& answer) override;

private:
    vPlatformGtk& m_platform;
};
