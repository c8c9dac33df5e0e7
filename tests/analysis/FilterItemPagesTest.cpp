// The filter items' property pages offscreen: where the DeClick and DeHiss/DeNoise pages put
// a value on their fine scales and what the combos and check boxes do to it, the values the
// pages hand back on OK (stages off as -1.0, Resample's order and rate), and the refusals
// that keep the sheet open (ranges, lower cutoff not below the higher one).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <cmath>

#include "analysis/FBPropPageCutoff.h"
#include "analysis/FBPropPageDeClick.h"
#include "analysis/FBPropPageDeHiss.h"
#include "analysis/FBPropPageFormat.h"
#include "analysis/FBPropertyDlg.h"
#include "platform/UserServices.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/SpinControl.h"

namespace {

// user records the messages the pages show; the tests read them and clear them between cases.
class FilterItemPagesTest : public ::testing::Test, public ui_test::AppFirst {
 protected:
  plat::RecordingUserServices user;
};

// Sets a combo's index through Qt. setCurrentIndex emits currentIndexChanged when the index
// changes, so the page reacts as it would to a user choice. The cast yields null if the id is not
// a combo.
void Choose(CFBPropPage& page, unsigned comboId, int index) {
  qobject_cast<QComboBox*>(page.GetDlgItem(comboId))->setCurrentIndex(index);
}

// Each case puts one stage's value on the page and checks the check box, combo, scroll position
// and value after OnInitPage. A value between scale points keeps its value, a value past the last
// point is clamped to it, and a value below the scale counts as off.
TEST_F(FilterItemPagesTest, DeClickValuesLandOnTheirFineScale) {
  struct Case {
    int stage;
    float value;
    bool enabled;
    int position;
    int combo;
    float shown;
  };
  using P = CFBPropPageDeClick;
  const Case cases[] = {
      {P::kSmoothing, -1.0f, false, 0, 0, 0.0f},     // off: unchecked, "off"
      {P::kOutlier, 3.2f, true, 15, 1, 3.2f},        // between two points: "small"
      {P::kOutlier, 2.0f, false, 0, 5, 0.0f},        // below the scale: "off" is its last entry
      {P::kOutlier, 10.0f, true, 60, 4, 10.0f},      // the last point itself
      {P::kOutlier, 50.0f, true, 60, 4, 10.0f},      // beyond: the last point
      {P::kPostfiltering, 0.5f, true, 60, 5, 0.5f},  // the last point, "very large"
      {P::kSmoothing, 0.0f, true, 0, 1, 0.0f},       // the first point is on, "very small"
      {P::kSmoothing, 0.05f, true, 30, 3, 0.05f},    // "normal"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage << " value " << c.value);
    CFBPropPageDeClick page;
    // Default values for all three stages; each case overrides only its own.
    page.value = {0.05f, 0.2f, 3.5f};
    page.value[static_cast<std::size_t>(c.stage)] = c.value;
    page.maxAlarm = 10;
    page.OnInitPage();
    EXPECT_EQ(page.IsChecked(P::kCheckIds[c.stage]), c.enabled);
    EXPECT_EQ(page.ComboIndex(P::kComboIds[c.stage]), c.combo);
    EXPECT_EQ(page.position[static_cast<std::size_t>(c.stage)], c.position);
    // Both the stored value and the edit field show the clamped value, so 50 for outliers becomes
    // 10.
    EXPECT_FLOAT_EQ(page.value[static_cast<std::size_t>(c.stage)], c.shown);
    EXPECT_FLOAT_EQ(page.GetItemFloat(P::kValueIds[c.stage]), c.shown);
  }
}

// Drives the DeClick page inside a sheet: checking a stage, moving its bar, choosing combos, the
// default button and OK.
TEST_F(FilterItemPagesTest, DeClickCheckComboScrollAndOk) {
  using P = CFBPropPageDeClick;
  CFBPropertyDlg sheet(QStringLiteral("Properties"), nullptr);
  auto* page = new CFBPropPageDeClick;
  page->value = {-1.0f, 0.2f, 3.5f};
  page->maxAlarm = 20;
  sheet.AddPage(page);
  sheet.InitSheet();
  EXPECT_TRUE(page->GetDlgItem(P::kScrollIds[P::kSmoothing])->isHidden());
  // Checking the stage gives "normal" = 0.05 at position 30.
  page->SetChecked(P::kCheckIds[P::kSmoothing], true);
  page->OnCommand(P::kCheckIds[P::kSmoothing]);
  EXPECT_EQ(page->ComboIndex(P::kComboIds[P::kSmoothing]), 3);
  EXPECT_FLOAT_EQ(page->value[P::kSmoothing], 0.05f);
  EXPECT_EQ(page->position[P::kSmoothing], 30);
  EXPECT_FALSE(page->GetDlgItem(P::kScrollIds[P::kSmoothing])->isHidden());
  // The bar at its end stands on the table's last point.
  qobject_cast<QScrollBar*>(page->GetDlgItem(P::kScrollIds[P::kSmoothing]))->setValue(60);
  EXPECT_FLOAT_EQ(page->value[P::kSmoothing], 0.4f);
  EXPECT_EQ(page->ComboIndex(P::kComboIds[P::kSmoothing]), 5);
  // Choosing "large" for the outliers: the point after the combo's index.
  Choose(*page, P::kComboIds[P::kOutlier], 3);
  EXPECT_FLOAT_EQ(page->value[P::kOutlier], 4.0f);
  EXPECT_EQ(page->position[P::kOutlier], 40);
  // Postfiltering off through its combo.
  Choose(*page, P::kComboIds[P::kPostfiltering], 0);
  EXPECT_FALSE(page->IsChecked(P::kCheckIds[P::kPostfiltering]));
  // The default button resets the maximum alarm from 20 to 60.
  page->OnCommand(P::kDefaultId);
  EXPECT_EQ(page->GetItemInt(P::kMaxAlarmId), 60);
  // OK succeeds with result 1, and the stage turned off is handed back as -1.0.
  EXPECT_TRUE(sheet.OnOK());
  EXPECT_EQ(sheet.result(), 1);
  EXPECT_FLOAT_EQ(page->value[P::kSmoothing], 0.4f);
  EXPECT_FLOAT_EQ(page->value[P::kPostfiltering], -1.0f);
  EXPECT_FLOAT_EQ(page->value[P::kOutlier], 4.0f);
  EXPECT_EQ(page->maxAlarm, 60);
  EXPECT_TRUE(user.Messages().empty());
}

// The DeHiss and DeNoise pages share a position scale but use different values: 5.0 on DeHiss and
// 1.0 on DeNoise both sit at position 24, level 2. Choosing a level moves to that level's position
// and value.
TEST_F(FilterItemPagesTest, NoiseLevelsAndFineScale) {
  struct Case {
    bool deNoise;
    float value;
    int position, level;
    int choose;  // level chosen afterwards
    int newPosition;
    float newValue;
  };
  const Case cases[] = {
      {false, 5.0f, 24, 2, 3, 34, 6.0f},
      {true, 1.0f, 24, 2, 4, 45, 16.0f},
      {false, 10.0f, 49, 4, 0, 4, 2.0f},
      {true, 99.0f, 49, 4, 1, 14, 0.25f},  // beyond the table: its end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.deNoise << " " << c.value);
    CFBPropPageDeHiss page(c.deNoise);
    page.value = c.value;
    page.OnInitPage();
    EXPECT_EQ(page.position, c.position);
    EXPECT_EQ(page.ComboIndex(CFBPropPageDeHiss::kLevelId), c.level);
    // The edit keeps the value given, even 99 past the table, while the position is clamped to the
    // end, 49.
    EXPECT_FLOAT_EQ(page.GetItemFloat(CFBPropPageDeHiss::kValueId), c.value);  // shown as it was
    Choose(page, CFBPropPageDeHiss::kLevelId, c.choose);
    EXPECT_EQ(page.position, c.newPosition);
    EXPECT_FLOAT_EQ(page.value, c.newValue);
  }
  CFBPropPageDeHiss page(false);
  page.OnInitPage();
  // Moving the bar by hand to 41 gives 6.8 and selects level 4.
  qobject_cast<QScrollBar*>(page.GetDlgItem(CFBPropPageDeHiss::kScrollId))->setValue(41);
  EXPECT_FLOAT_EQ(page.value, 6.8f);
  EXPECT_EQ(page.ComboIndex(CFBPropPageDeHiss::kLevelId), 4);
}

// A rate outside the combo's list selects entry 8 and shows the other-rate edit; order 4 shows as
// quality entry 1.
TEST_F(FilterItemPagesTest, ResampleOtherRateAndQuality) {
  CFBPropertyDlg sheet(QStringLiteral("Properties"), nullptr);
  auto* page = new CFBPropPageResample;
  page->rate = 12345;
  page->order = 4;
  sheet.AddPage(page);
  sheet.InitSheet();
  EXPECT_EQ(page->ComboIndex(CFBPropPageResample::kRateComboId), 8);
  EXPECT_EQ(page->GetItemInt(CFBPropPageResample::kOtherRateId), 12345);
  EXPECT_FALSE(page->GetDlgItem(CFBPropPageResample::kOtherRateId)->isHidden());
  EXPECT_EQ(page->ComboIndex(CFBPropPageResample::kQualityId), 1);
  // Out of range: the message and the sheet stays open with the values untouched.
  page->SetItemInt(CFBPropPageResample::kOtherRateId, 100000);
  EXPECT_FALSE(sheet.OnOK());
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Please enter an integer between 1 and 99999.");
  EXPECT_EQ(page->rate, 12345);
  // Entry 3 is a listed rate, 22050. The edit is hidden and its 44100 is ignored, and quality
  // entry 0 hands back order 8.
  Choose(*page, CFBPropPageResample::kRateComboId, 3);
  EXPECT_TRUE(page->GetDlgItem(CFBPropPageResample::kOtherRateId)->isHidden());
  page->SetItemInt(CFBPropPageResample::kOtherRateId, 44100);
  Choose(*page, CFBPropPageResample::kQualityId, 0);
  EXPECT_TRUE(sheet.OnOK());
  EXPECT_EQ(page->rate, 22050);
  EXPECT_EQ(page->order, 8);
}

// Each case gets a new sheet with a LowPass or BandStop page and types the edits; OK ends only
// when no message is shown. Equal cutoffs are refused because the lower must be strictly smaller.
// In the last case the range message wins over the crossed one, so ranges are checked first.
TEST_F(FilterItemPagesTest, CutoffPagesRefuseRangesAndCrossedBands) {
  struct Case {
    bool band;
    const char* low;
    const char* high;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {false, "20", "", nullptr},
      {false, "100000", "", nullptr},
      {false, "19", "", "Please enter an integer between 20 and 100000."},
      {false, "100001", "", "Please enter an integer between 20 and 100000."},
      {false, "abc", "", "Please enter an integer between 20 and 100000."},
      {true, "300", "3000", nullptr},
      {true, "3000", "3000", "The lower cutoff frequency must be smaller than the higher cutoff frequency."},
      {true, "4000", "3000", "The lower cutoff frequency must be smaller than the higher cutoff frequency."},
      {true, "300", "0", "Please enter an integer between 20 and 100000."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " " << c.high);
    // Clears the previous case's messages so the count is per case.
    user.Clear();
    CFBPropertyDlg sheet(QStringLiteral("Properties"), nullptr);
    CFBPropPageCutoff* page = c.band ? static_cast<CFBPropPageCutoff*>(new CFBPropPageBandStop)
                                     : static_cast<CFBPropPageCutoff*>(new CFBPropPageLowPass);
    page->frequency = 500;
    page->higher = 2000;
    sheet.AddPage(page);
    sheet.InitSheet();
    // GetSpec gives this page's control ids, which differ between the single and band pages.
    page->SetItemText(page->GetSpec().lowEdit, c.low);
    if (c.band) page->SetItemText(page->GetSpec().highEdit, c.high);
    const bool ended = sheet.OnOK();
    EXPECT_EQ(ended, c.message == nullptr);
    if (c.message) {
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, c.message);
    } else {
      // On success the page's frequency is the typed low value.
      EXPECT_EQ(page->frequency, std::atoi(c.low));
    }
  }
}

// The spin stops at the range ends: two steps up from 99999 stop at 100000, two steps down from 21
// stop at 20. Index 9 shows as combo entry 9.
TEST_F(FilterItemPagesTest, SpinStepsTheFrequencyWithinItsRange) {
  CFBPropPageNotch page;
  page.frequency = 99999;
  page.index = 9;
  page.OnInitPage();
  EXPECT_EQ(page.ComboIndex(CFBPropPageNotch::kSpec.combo), 9);
  auto* spin = qobject_cast<CSpinControl*>(page.GetDlgItem(CFBPropPageNotch::kSpec.lowSpin));
  ASSERT_NE(spin, nullptr);
  spin->Step(SB_LINEUP);
  spin->Step(SB_LINEUP);
  EXPECT_EQ(page.GetItemInt(CFBPropPageNotch::kSpec.lowEdit), 100000);
  page.SetItemInt(CFBPropPageNotch::kSpec.lowEdit, 21);
  spin->Step(SB_LINEDOWN);
  spin->Step(SB_LINEDOWN);
  EXPECT_EQ(page.GetItemInt(CFBPropPageNotch::kSpec.lowEdit), 20);
}

// Two pages on one sheet are accepted by one OK. Mono's share of 30 labels left 70% and right 30%,
// and moving the bar to 80 relabels left 20%. CD format order 4 shows quality 1, phase 2 checks
// box 1303, and quality 0 hands back order 8.
TEST_F(FilterItemPagesTest, MonoAndCdFormatPages) {
  CFBPropertyDlg sheet(QStringLiteral("Properties"), nullptr);
  auto* mono = new CFBPropPageMono;
  mono->share = 30;
  mono->invertLeft = 1;
  auto* cd = new CFBPropPageCDFormat;
  cd->order = 4;
  cd->phase = 2;
  sheet.AddPage(mono);
  sheet.AddPage(cd);
  sheet.InitSheet();
  EXPECT_EQ(mono->GetItemText(CFBPropPageMono::kLeftLabelId), "70%");
  EXPECT_EQ(mono->GetItemText(CFBPropPageMono::kRightLabelId), "30%");
  qobject_cast<QScrollBar*>(mono->GetDlgItem(CFBPropPageMono::kShareId))->setValue(80);
  EXPECT_EQ(mono->GetItemText(CFBPropPageMono::kLeftLabelId), "20%");
  EXPECT_EQ(cd->ComboIndex(CFBPropPageCDFormat::kQualityId), 1);
  EXPECT_TRUE(cd->IsChecked(1303));
  Choose(*cd, CFBPropPageCDFormat::kQualityId, 0);
  EXPECT_TRUE(sheet.OnOK());
  EXPECT_EQ(mono->share, 80);
  // Values left untouched, invertLeft here and phase below, come back as they were.
  EXPECT_EQ(mono->invertLeft, 1);
  EXPECT_EQ(cd->order, 8);
  EXPECT_EQ(cd->phase, 2);
}

}  // namespace
