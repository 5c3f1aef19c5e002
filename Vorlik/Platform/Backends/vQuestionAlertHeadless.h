#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "Vorlik/Platform/vQuestionAlert.h"

// Answers from a script the test queues, recording every question asked.
// With nothing queued the question is cancelled; while `fails` is set no
// question can be shown.
class vQuestionAlertHeadless final : public vQuestionAlert {
public:
    bool Ask(const vQuestion& question, eQuestionAnswer& answer) override;

    std::deque<eQuestionAnswer> answers;
    // Called while each question is up, before it is answered.
    std::function<void()> whileAsked;
    std::vector<vQuestion> asked;
    bool fails { false };
};
