/*
 * Answers questions from a queue, recording each one unless fails is set; an empty queue means
 * cancel.
 */
#include "Vorlik/Platform/Backends/vQuestionAlertHeadless.h"

#include "Vorlik/Platform/vPlatform.h"
#include "Vorlik/Platform/vSplashWindows.h"

bool vQuestionAlertHeadless::Ask(const vQuestion& question, eQuestionAnswer& answer)
{
    if (fails)
        return false;
    vSplashWindows::TakeDown();
    asked.push_back(question);
    if (whileAsked) {
        vPlatform::ModalRun run;
        whileAsked();
    }
    // Read after whileAsked has run, so an answer queued there counts for this question.
    answer = eQuestionAnswer::kCancel;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    return true;
}
