#pragma once
// The property sheet of a filter item, picked by the item's class (the items themselves
// know nothing of windows): the pages of its kind filled from the item's parameter block,
// the sheet "Properties" run modally, and on OK the page values written back into the
// block. File items answer 2 (IDCANCEL) and show nothing; items without editable values
// (Reverse, the start and end marks) show the plain page. User-interface thread only.

class CFilterItem;
class QWidget;

// Answers the sheet's result: 1 (IDOK, the block changed) or 2.
int EditFilterItemProperties(CFilterItem& item, QWidget* parent);
