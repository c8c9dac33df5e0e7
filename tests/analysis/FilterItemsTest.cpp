// The item classes: where new items take their values from, and the history record each
// step writes for the result's info file.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/FilterCDFormat.h"
#include "analysis/FilterDeClick.h"
#include "analysis/FilterFile.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterItemSettings.h"
#include "analysis/FilterMono.h"
#include "analysis/FilterNoiseItem.h"
#include "analysis/FilterRegistry.h"
#include "analysis/FilterResample.h"
#include "analysis/FilterReverse.h"
#include "analysis/FilterStereo.h"
#include "storage/FilterRecords.h"
#include "storage/ProcessRecord.h"
#include "storage/RestoreRecords.h"
#include "storage/ToolRecords.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/IirFilterEngine.h"

namespace {

// Holds what GetHistoryRecord answers: the record code it returns and the block it fills. The
// block is zeroed first, so any byte a record leaves unwritten reads as 0, as the Mono check of
// its fifth byte relies on.
struct Record {
  int code = 0;
  std::uint8_t block[CProcessRecord::kBlockSize] = {};
};

// The item is taken by const reference, so temporaries such as CFilterReverse() can be passed; in
// these tests a code of -1 marks an item that writes no history record.
Record HistoryOf(const CFilterItem& item) {
  Record r;
  r.code = item.GetHistoryRecord(r.block);
  return r;
}

// Restores the program-wide settings the tests change.
class SettingsGuard {
 public:
  // Captures the remembered LowPass and Notch parameters and the mono and resample settings before
  // a test overwrites them.
  SettingsGuard() : low_(RememberedIirParams(kIirLowPass)), notch_(RememberedIirParams(kIirNotch)),
                    mono_(RememberedMonoSettings().Get()), resample_(RememberedResampleSettings().Get()) {}
  // Puts each captured value back and empties the settings source, so that later tests in the same
  // process do not start from this test's values.
  ~SettingsGuard() {
    RememberedIirParams(kIirLowPass) = low_;
    RememberedIirParams(kIirNotch) = notch_;
    RememberedMonoSettings().Set(mono_);
    RememberedResampleSettings().Set(resample_);
    SetFilterItemSettingsSource({});
  }

 private:
  CIirFilterParams low_, notch_;
  CMonoRecord::Params mono_;
  CResampleRecord::Params resample_;
};

}  // namespace

TEST(FilterItems, NewItemsStartFromTheToolsCurrentSettings) {
  SettingsGuard guard;
  // The fractional cutoffs show that items keep whole Hz by truncation, not rounding: 1234.9
  // becomes 1234 and 59.99 becomes 59.
  RememberedIirParams(kIirLowPass) = {1234.9f, 0.0f, 2, 1};
  RememberedIirParams(kIirNotch) = {59.99f, 0.0f, 7, 0};
  RememberedMonoSettings().Set({80, 1, 0});
  RememberedResampleSettings().Set({32000, 4, 11025, 0});
  CClickParams clicks;
  clicks.m_fSmoothing = 0.4f;
  // With the off flag set, the item's smoothing is -1 and the 0.4 given here is not carried over,
  // as the DeClick check below shows.
  clicks.m_bSmoothingOff = 1;  // off in the program: -1 in the item
  clicks.m_fThreshold = 6.0f;
  clicks.m_fPostfilter = 0.3f;
  clicks.m_bSpeechMode = 1;
  clicks.m_nMaxAlarm = 33;
  CNoiseSettings hiss;
  hiss.value = 7.3f;
  hiss.presetIndex = 4;
  hiss.frameSizeIndex = 1;
  hiss.smoothingIndex = 0;
  hiss.carvingIndex = 5;
  hiss.overlayIndex = 3;
  // The lambdas capture copies of clicks and hiss, so a change made to those locals after this
  // call would not reach new items; the third source is left empty.
  SetFilterItemSettingsSource({[clicks] { return clicks; }, [hiss] { return hiss; }, {}});

  EXPECT_EQ(CFilterLowPass().Get(), (CFilterIirItem::Params{1234, 0, 2, 1}));  // Hz truncated
  EXPECT_EQ(CFilterNotch().Get(), (CFilterIirItem::Params{59, 0, 7, 0}));
  // No remembered BandPass values are set here, yet the item still starts from 300 to 3000 Hz.
  EXPECT_EQ(CFilterBandPass().Get(), (CFilterIirItem::Params{300, 3000, 0, 0}));
  EXPECT_EQ(CFilterMono().Get(), (CFilterMono::Params{80, 1, 0}));
  CFilterResample resample;
  EXPECT_EQ(resample.Order(), 4);
  EXPECT_EQ(resample.Rate(), 32000);
  EXPECT_EQ(CFilterDeClick().Get(), (CFilterDeClick::Params{-1.0f, 6.0f, 0.3f, 1, 33}));
  // Gain, then the level index left at 0, smoothing, carving, frame size, overlay.
  EXPECT_EQ(CFilterDeHiss().Get(), (CFilterNoiseItem::Params{7.3f, 0, 0, 5, 1, 3}));
  EXPECT_EQ(CFilterDeNoise().Get(), (CFilterNoiseItem::Params{1.0f, 0, 2, 3, 2, 4}));  // first-run DeNoise
  // The block bytes are what the file stores: LowPass's cutoff is its first word.
  const CFilterLowPass low;
  // The cutoff is read as a little-endian 16-bit word: 1234 is 0x04D2, so byte 0 holds 0xD2 and
  // byte 1 holds 0x04.
  EXPECT_EQ(low.GetParamSize(), 12);
  EXPECT_EQ(low.Block()[0] | low.Block()[1] << 8, 1234);
  // Created through the registry, items start the same way.
  EXPECT_EQ(dynamic_cast<CFilterMono&>(*CreateFilterItem("CFilterMono")).Get(), (CFilterMono::Params{80, 1, 0}));
  // The two base-class names create nothing; only the concrete item classes come back from the
  // registry.
  EXPECT_EQ(CreateFilterItem("CFilter"), nullptr);
  EXPECT_EQ(CreateFilterItem("CFilterItem"), nullptr);
}

TEST(FilterItems, EveryStepWritesTheRecordOfItsToolbox) {
  CFilterLowPass low;
  low.Set({1500, 0, 1, 1});
  CFilterBandStop stop;
  stop.Set({400, 2500, 2, 0});
  CFilterNotch notch;
  CFilterDeClick click;
  click.Set({-1.0f, 3.3f, 0.1f, 1, 42});
  // interventions, ratio and stereo are not part of Params, yet they still pass into the record,
  // as interventions 17, time ratio 0.25 and the kStereo mode bit.
  click.interventions = 17;
  click.ratio = 0.25f;
  click.stereo = true;
  CFilterDeNoise noise;
  noise.Set({2.5f, 1, 2, 3, 4, 1});
  noise.ratio = 0.5f;
  // This 40-character noiseprint name comes back as its first 31 characters.
  noise.noisePrintName = std::string(40, 'p');
  CFilterResample resample;
  resample.SetOrder(4);
  resample.SetRate(48000);
  resample.sourceRate = 22050;
  CFilterCDFormat cd;
  cd.SetOrder(8);
  cd.SetPhaseInversion(2);
  CFilterMono mono;
  mono.Set({70, 1, 1});
  CFilterStereo stereo;
  stereo.SetPhaseInversion(1);

  {
    const Record r = HistoryOf(low);
    EXPECT_EQ(r.code, 5);
    CLowPassRecord rec;
    rec.Load(r.block);
    EXPECT_EQ(rec.Get().frequency, 1500.0f);
    // Attenuation follows the item's third field: 1 gives 40 here, and 2 gives 80 for BandStop
    // below.
    EXPECT_EQ(rec.Get().attenuation, 40);
    EXPECT_EQ(rec.Get().linearPhase, 1);
  }
  {
    const Record r = HistoryOf(stop);
    EXPECT_EQ(r.code, 8);
    CBandStopRecord rec;
    rec.Load(r.block);
    EXPECT_EQ(rec.Get().frequency, 400.0f);
    EXPECT_EQ(rec.Get().higherFrequency, 2500.0f);
    EXPECT_EQ(rec.Get().attenuation, 80);
  }
  // The notch's band in Hz by its index; an index outside the table gives 10 Hz.
  const std::pair<int, int> bands[] = {{0, 1}, {3, 10}, {9, 1000}, {10, 10}, {-1, 10}};
  for (const auto& [index, hz] : bands) {
    notch.Set({60, 0, index, 0});
    const Record r = HistoryOf(notch);
    EXPECT_EQ(r.code, 9);
    // The band is the little-endian word at bytes 8 and 9. Index 3 also reads 10 Hz, so that value
    // alone does not tell an index outside the table from index 3.
    EXPECT_EQ(r.block[8] | r.block[9] << 8, hz) << index;
  }
  {
    const Record r = HistoryOf(click);
    EXPECT_EQ(r.code, 21);
    CDeClickExRecord rec;
    rec.Load(r.block);
    const auto p = rec.Get();
    // The fourth Params field, 1 here, shows as kMusicAndSpeech, and the stereo flag adds kStereo
    // to it.
    EXPECT_EQ(p.mode, CDeClickRecord::kStereo | CDeClickRecord::kMusicAndSpeech);
    // A smoothing of -1 is stored as given and sets smoothingOff; threshold and postfilter stay on
    // because their values are positive.
    EXPECT_EQ(p.smoothing, -1.0f);
    EXPECT_EQ(p.smoothingOff, 1);
    EXPECT_EQ(p.threshold, 3.3f);
    EXPECT_EQ(p.detectionOff, 0);
    EXPECT_EQ(p.postfiltering, 0.1f);
    EXPECT_EQ(p.postfilteringOff, 0);
    EXPECT_EQ(p.interventions, 17);
    EXPECT_EQ(p.timeRatio, 0.25f);
    EXPECT_EQ(p.maxAlarmLength, 42);
    EXPECT_EQ(r.block[14] | r.block[15] << 8, 0);  // no ReTouch
  }
  {
    const Record r = HistoryOf(noise);
    EXPECT_EQ(r.code, 2);
    CDeNoiseRecord rec;
    rec.Load(r.block);
    const auto p = rec.Get();
    EXPECT_EQ(p.value, 2.5f);
    EXPECT_EQ(p.smoothing, 2);
    EXPECT_EQ(p.carving, 3);
    EXPECT_EQ(p.frameSize, 4);
    EXPECT_EQ(p.overlay, 1);
    EXPECT_EQ(p.noisePrint, std::string(31, 'p'));
    EXPECT_EQ(p.timeRatio, 0.5f);
  }
  {
    const Record r = HistoryOf(resample);
    EXPECT_EQ(r.code, 15);
    CResampleRecord rec;
    rec.Load(r.block);
    EXPECT_EQ(rec.Get().destinationRate, 48000);
    EXPECT_EQ(rec.Get().order, 4);
    EXPECT_EQ(rec.Get().sourceRate, 22050);
    EXPECT_EQ(rec.Get().mode, 0);
  }
  {
    const Record r = HistoryOf(cd);
    EXPECT_EQ(r.code, 20);
    CCDFormatRecord rec;
    rec.Load(r.block);
    EXPECT_EQ(rec.Get().phaseInversion, 2);
    EXPECT_EQ(rec.Get().order, 8);
  }
  {
    const Record r = HistoryOf(mono);
    EXPECT_EQ(r.code, 19);
    EXPECT_EQ(r.block[0], 70);
    // Mono was set with {70, 1, 1}, but only the 70 reaches the block.
    EXPECT_EQ(r.block[4], 0);  // only the share is recorded
  }
  EXPECT_EQ(HistoryOf(stereo).code, 18);
  EXPECT_EQ(HistoryOf(stereo).block[0], 1);
  EXPECT_EQ(HistoryOf(CFilterReverse()).code, 16);
  // The File and Start items write no history record and answer -1.
  EXPECT_EQ(HistoryOf(CFilterFile()).code, -1);
  EXPECT_EQ(HistoryOf(CFilterStart()).code, -1);
}

TEST(FilterItems, TheirClassesAnswerWhatTheViewAndTheRunAsk) {
  // Each row gives a class name, its shown Name(), its parameter size in bytes, its context menu
  // id and its three detection-file flags.
  const struct {
    const char* name;
    const char* shown;
    int size;
    int menu;
    bool creates, updates, invalidates;
  } cases[] = {
      {"CFilterStart", "", 1, -1, false, false, false},
      {"CFilterEnd", "", 1, -1, false, false, false},
      {"CFilterFile", "", 12, -1, false, false, false},
      {"CFilterReverse", "Reverse", 1, 321, false, true, false},
      {"CFilterLowPass", "LowPass", 12, 321, false, false, false},
      {"CFilterBandStop", "BandStop", 16, 321, false, false, false},
      {"CFilterBandPass", "BandPass", 16, 321, false, false, false},
      {"CFilterNotch", "Notch", 12, 321, false, false, false},
      {"CFilterDeClick", "DeClick", 20, 321, true, false, false},
      {"CFilterDeHiss", "DeHiss", 24, 321, false, false, false},
      {"CFilterDeNoise", "DeNoise", 24, 321, false, false, false},
      {"CFilterStereo", "Stereo", 4, 321, false, true, false},
      {"CFilterMono", "Mono", 12, 321, false, true, false},
      {"CFilterResample", "Resample", 8, 321, false, false, true},
      {"CFilterCDFormat", "CD format", 8, 321, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto item = CreateFilterItem(c.name);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetClassName(), c.name);
    EXPECT_EQ(item->Name(), c.shown);
    EXPECT_EQ(item->GetParamSize(), c.size);
    EXPECT_EQ(item->GetContextMenuId(), c.menu);
    // In this table the processing items are exactly those with menu id 321; Start, End and File
    // carry -1 and are not processing items.
    EXPECT_EQ(item->IsProcessing(), c.menu == 321);
    EXPECT_EQ(item->CreatesDetFile(), c.creates);
    EXPECT_EQ(item->UpdatesDetFile(), c.updates);
    EXPECT_EQ(item->InvalidatesDetFile(), c.invalidates);
    // Only the File item reports a connector.
    EXPECT_EQ(item->HasConnector(), std::string(c.name) == "CFilterFile");
    std::string reason;
    // A freshly created item of each class passes CheckParams with its start values; the reason
    // string is printed only when the check fails.
    EXPECT_TRUE(item->CheckParams(&reason)) << reason;
  }
  // The palette holds 13 entries, and its second entry is the LowPass filter, shown under a longer
  // text than the item's Name().
  EXPECT_EQ(FilterPalette().size(), 13u);
  EXPECT_EQ(FilterPalette()[1].text, "LowPass Filter");
  EXPECT_EQ(FilterPalette()[1].type->name, "CFilterLowPass");
}
