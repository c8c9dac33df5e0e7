#pragma once
// The values the five filter dialogs accept, without the dialogs: the upper frequency
// limit of a sampling rate and the checks with the messages they show. Qt-free.

#include <string>
#include <vector>

#include "toolbox/IirFilterEngine.h"

// The highest frequency the dialogs accept (exclusive) at rate r, as float: r x 5000 /
// 11025 up to 11025 Hz (the notch r x 4500 / 11025), r x 10000 / 22050 up to 22050 Hz,
// else r x 20000 / 44100.
float FilterUpperLimit(int type, int rate);

// The messages that refuse the parameters of a filter dialog, in the order they are shown
// (empty: valid). Low-pass and high-pass: 20 <= f < limit. Band-pass: both in [20, limit)
// and lower < higher (the range message, then the order message). Band-stop: as band-pass
// from 40 Hz. Notch: 20 <= f < limit and twice the rejection band at most f. A frequency
// that is not a number is out of range.
std::vector<std::string> CheckFilterDialogValues(int type, const CIirFilterParams& params, int rate);
