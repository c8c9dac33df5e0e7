// The limits and messages of the filter dialogs' checks.

#include "toolbox/FilterDialogRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CIirFilterParams One(float f, int index = 0) {
  CIirFilterParams p;
  p.frequency = f;
  p.index = index;
  return p;
}

CIirFilterParams Two(float lo, float hi) {
  CIirFilterParams p;
  p.frequency = lo;
  p.higherFrequency = hi;
  return p;
}

TEST(FilterDialogRulesTest, LimitsAndMessages) {
  struct Case {
    int type;
    CIirFilterParams params;
    int rate;
    std::vector<std::string> messages;
  };
  const std::string range20000 = "The cutoff frequency must be in the frequency range <20-20000> [Hz].";
  const std::string order = "The lower cutoff frequency must be smaller than the higher cutoff frequency.";
  const Case cases[] = {
      {kIirLowPass, One(19999.9f), 44100, {}},
      {kIirLowPass, One(20000.0f), 44100, {range20000}},
      {kIirHighPass, One(21768.0f), 48000, {}},
      {kIirHighPass, One(21769.0f), 48000, {"The cutoff frequency must be in the frequency range <20-21768> [Hz]."}},
      {kIirLowPass, One(NAN), 44100, {range20000}},
      {kIirLowPass, One(4500.0f), 11025, {}},
      {kIirNotch, One(4500.0f), 11025, {"The center frequency must be in the frequency range <20-4500> [Hz]."}},
      {kIirNotch, One(100.0f, 5), 44100, {}},
      {kIirNotch, One(100.0f, 6), 44100, {"The 3-dB rejection band must be smaller than 50 [ Hz ]."}},
      {kIirBandStop, Two(30.0f, 300.0f), 44100, {"The cutoff frequencies must be in the frequency range <40-20000> [Hz]."}},
      {kIirBandPass, Two(30.0f, 300.0f), 44100, {}},
      {kIirBandPass, Two(2000.0f, 1000.0f), 44100, {order}},
      {kIirBandPass, Two(10.0f, 5.0f), 44100, {"The cutoff frequencies must be in the frequency range <20-20000> [Hz].", order}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckFilterDialogValues(c.type, c.params, c.rate), c.messages) << c.type << " " << c.params.frequency;
  EXPECT_NEAR(FilterUpperLimit(kIirLowPass, 48000), 21768.7f, 0.05f);
}

}  // namespace
