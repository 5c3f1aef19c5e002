#include "Vorlik/Platform/Backends/vQuestionAlertHeadless.h"

#include "Vorlik/Platform/vSplashWindows.h"

bool vQuestionAlertHeadless::Ask(const vQuestion& question, eQuestionAnswer& answer)
{
    if (fails)
        return false;
    vSplashWindows::TakeDown();
    asked.push_back(question);
    answer = eQuestionAnswer::kCancel;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    return true;
}
