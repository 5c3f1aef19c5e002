#pragma once

#include <deque>
#include <vector>

#include "Vorlik/Platform/vQuestionAlert.h"

// Answers from a script the test queues, recording every question asked.
// With nothing queued the question is cancelled; while `fails` is set no
// question can be shown.
class vQuestionAlertHeadless final : public vQuestionAlert {
public:
    bool Ask(const vQuestion& question, eQuestionAnswer& answer) override;

    std::deque<eQuestionAnswer> answers;
    std::vector<vQuestion> asked;
    bool fails { false };
};
