#pragma once
// The tables behind F1 help and the hint line: the help context of each menu item and
// popup (g_helpTable), the popups of the menu bar known by a command of their own with
// their popup numbers and hint texts, and the hint texts of the main toolbar's buttons.
// Constant data; any thread.

#include <vector>

// The help context of a menu command id or a popup number (0..13); 0 when it has none.
int HelpContextOf(int id);
// Every context id the table names, ascending, each once.
std::vector<int> HelpTableContexts();

struct PopupHint {
  unsigned firstItem;  // the command that identifies the popup
  int popupNumber;
  unsigned hintTextId;
};
// The popup identified by the first of its own commands (in menu order) that the popup
// table knows; null when none of them is known (no hint and no topic).
const PopupHint* FindPopupHint(const std::vector<unsigned>& ownCommands);

// The hint text id of a main toolbar button; 0 for a button without a hint.
unsigned ToolbarHintTextId(int button);
