/*
 * Chooses an item's property pages by dynamic_cast in a fixed order, copies the block's values
 * into the pages, and runs the sheet modally. The page values are written back into the block only
 * when the sheet returns OK. Pages are created with new and handed to the sheet through AddPage.
 * An item matched by no branch gets the plain page and answers the sheet's result.
 */
#include "analysis/FilterItemProperties.h"

#include "analysis/FBPropPageCutoff.h"
#include "analysis/FBPropPageDeClick.h"
#include "analysis/FBPropPageDeHiss.h"
#include "analysis/FBPropPageFormat.h"
#include "analysis/FBPropertyDlg.h"
#include "analysis/FilterCDFormat.h"
#include "analysis/FilterDeClick.h"
#include "analysis/FilterFile.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterMono.h"
#include "analysis/FilterNoiseItem.h"
#include "analysis/FilterResample.h"
#include "analysis/FilterStereo.h"

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Types 1 to 4 each have their own page; any other type gets the band-stop page.
CFBPropPageCutoff* CutoffPageFor(int type) {
  switch (type) {
    case 1:
      return new CFBPropPageLowPass;
    case 2:
      return new CFBPropPageHighPass;
    case 3:
      return new CFBPropPageBandPass;
    case 4:
      return new CFBPropPageNotch;
    default:
      return new CFBPropPageBandStop;
  }
}

int Run(CFBPropertyDlg& sheet) {
  // Any result other than OK counts as cancel.
  return sheet.DoModal() == kIdOk ? kIdOk : kIdCancel;
}

}  // namespace

int EditFilterItemProperties(CFilterItem& item, QWidget* parent) {
  // File items return before any sheet is built.
  if (dynamic_cast<CFilterFile*>(&item)) return kIdCancel;
  CFBPropertyDlg sheet(QStringLiteral("Properties"), parent);

  if (auto* iir = dynamic_cast<CFilterIirItem*>(&item)) {
    CFBPropPageCutoff* page = CutoffPageFor(iir->Type());
    const CFilterIirItem::Params p = iir->Get();
    page->frequency = p.frequency;
    page->higher = p.higherFrequency;
    page->index = p.index;
    page->linearPhase = p.linearPhase;
    sheet.AddPage(page);
    if (Run(sheet) != kIdOk) return kIdCancel;
    iir->Set(
        {page->frequency, iir->IsBand() ? page->higher : p.higherFrequency, page->index, page->linearPhase});
    return kIdOk;
  }
  if (auto* deClick = dynamic_cast<CFilterDeClick*>(&item)) {
    const CFilterDeClick::Params p = deClick->Get();
    auto* general = new CFBPropPageDeClick;
    general->value = {p.smoothing, p.postfiltering, p.threshold};
    general->maxAlarm = p.maxAlarm;
    auto* mode = new CFBPropPageClick2;
    // Any non-zero mode is shown as 1 (speech and music).
    mode->mode = p.mode != 0 ? 1 : 0;
    sheet.AddPage(general);
    sheet.AddPage(mode);
    if (Run(sheet) != kIdOk) return kIdCancel;
    // The Params order is smoothing, threshold, postfiltering, mode, maxAlarm, so each page value
    // is taken by its named index.
    deClick->Set({general->value[CFBPropPageDeClick::kSmoothing],
                  general->value[CFBPropPageDeClick::kOutlier],
                  general->value[CFBPropPageDeClick::kPostfiltering], mode->mode, general->maxAlarm});
    return kIdOk;
  }
  if (auto* noise = dynamic_cast<CFilterNoiseItem*>(&item)) {
    const CFilterNoiseItem::Params p = noise->Get();
    auto* general = new CFBPropPageDeHiss(noise->IsDeNoise());
    general->value = p.value;
    general->level = p.levelIndex;
    general->smoothing = p.smoothingIndex;
    general->carving = p.carvingIndex;
    general->frameSize = p.frameSizeIndex;
    general->overlay = p.overlayIndex;
    sheet.AddPage(general);
    // The noise-print page is shown only for DeNoise, and nothing from it is written back to the
    // block.
    if (noise->IsDeNoise()) sheet.AddPage(new CFBPropPageNoisePrint);
    if (Run(sheet) != kIdOk) return kIdCancel;
    noise->Set({general->value, general->level, general->smoothing, general->carving, general->frameSize,
                general->overlay});
    return kIdOk;
  }
  if (auto* stereo = dynamic_cast<CFilterStereo*>(&item)) {
    auto* page = new CFBPropPageStereo;
    page->phase = stereo->PhaseInversion();
    sheet.AddPage(page);
    if (Run(sheet) != kIdOk) return kIdCancel;
    stereo->SetPhaseInversion(page->phase);
    return kIdOk;
  }
  if (auto* mono = dynamic_cast<CFilterMono*>(&item)) {
    const CFilterMono::Params p = mono->Get();
    auto* page = new CFBPropPageMono;
    page->share = p.rightShare;
    page->invertLeft = p.invertLeft;
    page->invertRight = p.invertRight;
    sheet.AddPage(page);
    if (Run(sheet) != kIdOk) return kIdCancel;
    mono->Set({page->share, page->invertLeft, page->invertRight});
    return kIdOk;
  }
  if (auto* resample = dynamic_cast<CFilterResample*>(&item)) {
    auto* page = new CFBPropPageResample;
    page->order = resample->Order();
    page->rate = resample->Rate();
    sheet.AddPage(page);
    if (Run(sheet) != kIdOk) return kIdCancel;
    resample->SetOrder(page->order);
    resample->SetRate(page->rate);
    return kIdOk;
  }
  if (auto* cd = dynamic_cast<CFilterCDFormat*>(&item)) {
    auto* page = new CFBPropPageCDFormat;
    page->order = cd->Order();
    page->phase = cd->PhaseInversion();
    sheet.AddPage(page);
    if (Run(sheet) != kIdOk) return kIdCancel;
    cd->SetOrder(page->order);
    cd->SetPhaseInversion(page->phase);
    return kIdOk;
  }
  // Items without editable values get the plain page, and the function answers the sheet's result,
  // 1 or 2.
  sheet.AddPage(new CFBPropPagePlain);
  return Run(sheet);
}
