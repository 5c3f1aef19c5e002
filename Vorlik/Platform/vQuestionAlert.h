#pragma once

#include <string>

// A modal question with three answers, the last of which backs out: the
// "save changes?" question before a painting would be lost. Texts are UTF-8.
struct vQuestion {
    std::string message;
    std::string detail;
    std::string firstButton;
    std::string secondButton;
    std::string cancelButton;
};

enum class eQuestionAnswer {
    kFirst,
    kSecond,
    kCancel,
};

class vQuestionAlert {
public:
    virtual ~vQuestionAlert() = default;
    // Waits for the user's answer. False, with `answer` unchanged, when no
    // question can be shown; closing the question's window is kCancel.
    virtual bool Ask(const vQuestion& question, eQuestionAnswer& answer) = 0;
};
