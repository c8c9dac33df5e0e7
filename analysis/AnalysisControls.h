#pragma once
// Small helpers the analysis dialogs share for their template controls: combo boxes filled
// with fixed item texts whose index is the setting, radio buttons made exclusive in their
// own groups (all of a dialog's radios are siblings), check states by id, and the pictures
// of the analysis tools' buttons. User-interface thread only.

#include <functional>
#include <initializer_list>
#include <vector>

class CSkinDialog;
class QWidget;

namespace analysis_ui {

// Fills combo id with the texts; selects index (held inside the list).
void FillCombo(CSkinDialog& dialog, unsigned id, const std::vector<const char*>& items, int index);
int ComboIndex(const CSkinDialog& dialog, unsigned id);
void SetComboIndex(CSkinDialog& dialog, unsigned id, int index);
// Calls handler when the user chooses an item of the combo (the list closing up on a choice).
void OnComboChosen(CSkinDialog& dialog, unsigned id, std::function<void()> handler);
// Makes the radios one exclusive group, apart from the dialog's other radios.
void MakeRadioGroup(CSkinDialog& dialog, std::initializer_list<unsigned> ids);
bool IsChecked(const CSkinDialog& dialog, unsigned id);
void SetChecked(CSkinDialog& dialog, unsigned id, bool on);
void EnableItem(CSkinDialog& dialog, unsigned id, bool on);

// The combo texts of the spectrum tools and Find Pattern.
inline const std::vector<const char*> kFrameItems = {"128", "256", "512", "1024", "2048"};
inline const std::vector<const char*> kDbItems = {"-40", "-50", "-60", "-70", "-80", "-90", "-100"};
inline const std::vector<const char*> kOrderItems = {"Auto", "4", "8", "12", "16", "20"};
inline const std::vector<const char*> kAccuracyItems = {"Excellent", "Very good", "Good", "Pretty good", "Fair"};

// An integer edit field of a dialog, its range and the value it sets.
struct IntField {
  unsigned id;
  int minimum, maximum;
  int* value;
};
// Reads the fields in order into their values. At the first one that is empty, not a
// number or out of its range, shows the range message, gives that field the focus and
// answers false (the fields before it are taken).
bool ReadIntFields(CSkinDialog& dialog, std::initializer_list<IntField> fields);

// The four combos the spectrum window and its settings dialog share (the same ids in both):
// dB minimum (1089), FFT frame (1075), AR frame (1086) and AR order (1088), at the indexes.
void FillSpectrumCombos(CSkinDialog& dialog, int dbMinIndex, int fftFrameIndex, int arFrameIndex, int arOrderIndex);

// Registers the button pictures of the analysis tools (once).
void RegisterAnalysisArtwork();

}  // namespace analysis_ui
