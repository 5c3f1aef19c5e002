#pragma once

#include <random>

class CWidget;

// The edits the random-tree tests share: 0 move, 1 resize, 2 show or hide,
// 3 bring to front or send to back. Each draws from `random` in a fixed
// order, so a seeded run makes the same tree every time; answers the edit's
// name for the failure message.
const char* ApplyRandomTreeEdit(CWidget* widget, int kind, std::mt19937& random);
