/*
 * Derives the dialogs' exclusive upper frequency limit from the sampling rate and turns each
 * failed check into a formatted message from the string table. The messages are collected in
 * display order; the caller shows them and treats an empty list as valid.
 */
#include "toolbox/FilterDialogRules.h"

#include "platform/StringTable.h"

namespace {

bool InRange(float f, float lo, float limit) {
  return f >= lo && f < limit;  // false for NaN
}

}  // namespace

float FilterUpperLimit(int type, int rate) {
  const auto r = static_cast<float>(rate);
  // At 8000 Hz a low-pass limit is 8000 x 5000 / 11025, about 3628.1 Hz, and the notch limit is
  // 8000 x 4500 / 11025, about 3265.3 Hz.
  if (rate <= 11025) return type == kIirNotch ? r * 4500.0f / 11025.0f : r * 5000.0f / 11025.0f;
  if (rate <= 22050) return r * 10000.0f / 22050.0f;
  return r * 20000.0f / 44100.0f;
}

std::vector<std::string> CheckFilterDialogValues(int type, const CIirFilterParams& p, int rate) {
  std::vector<std::string> messages;
  const float limit = FilterUpperLimit(type, rate);
  // The limit is truncated only for the message text, so 3628.1 is shown as 3628 while the check
  // still uses 3628.1.
  const long shownLimit = static_cast<long>(limit);
  switch (type) {
    case kIirLowPass:
    case kIirHighPass:
      if (!InRange(p.frequency, 20.0f, limit)) messages.push_back(plat::FormatText(plat::LoadString(5054).c_str(), shownLimit));
      break;
    case kIirBandPass:
    case kIirBandStop: {
      const float lo = type == kIirBandStop ? 40.0f : 20.0f;
      if (!InRange(p.frequency, lo, limit) || !InRange(p.higherFrequency, lo, limit)) {
        messages.push_back(type == kIirBandStop
                               ? plat::FormatText(plat::LoadString(5212).c_str(), 40L, shownLimit)
                               : plat::FormatText(plat::LoadString(5060).c_str(), shownLimit));
      }
      // Writing this as a negation makes a NaN in either field fail the order check as well.
      if (!(p.frequency < p.higherFrequency)) messages.push_back(plat::LoadString(5061));
      break;
    }
    case kIirNotch:
      if (!InRange(p.frequency, 20.0f, limit)) {
        messages.push_back(plat::FormatText(plat::LoadString(5063).c_str(), shownLimit));
      } else if (2.0f * static_cast<float>(NotchBandwidth(p.index)) > p.frequency) {
        // The message shows half the frequency after truncation: 75.9 Hz becomes 75, shown as 37.
        messages.push_back(plat::FormatText(plat::LoadString(5287).c_str(), static_cast<long>(static_cast<int>(p.frequency) / 2)));
      }
      break;
    default:
      break;
  }
  return messages;
}
