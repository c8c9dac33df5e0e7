// The five templates of the Filter Builder's dialog. Every template holds the same set of
// controls; each form places the ones it shows and carries the others hidden.

#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>

#include "analysis/FilterBuilderDlg.h"
#include "ui/DialogTemplate.h"

namespace {

using D = CFilterBuilderDlg;

// The class name of the three mode buttons. RegisterClasses binds it to a checkable,
// auto-exclusive tool button.
constexpr char kModeButtonClass[] = "FilterModeButton";
constexpr char kProgressClass[] = "FilterProgressBar";

// One control of the shared set: its id, kind, default caption, and the registered class name for
// Custom kinds (null otherwise). Put copies from it and Done fills in the unplaced ones.
struct Master {
  int id;
  ControlKind kind;
  const char* text;
  const char* className;
};

// Every control with an id, in tab order.
const Master kControls[] = {
    {D::kModifyId, ControlKind::Custom, "Modify", kModeButtonClass},
    {D::kInsertId, ControlKind::Custom, "Insert", kModeButtonClass},
    {D::kRemoveModeId, ControlKind::Custom, "Remove", kModeButtonClass},
    {D::kToolListId, ControlKind::ListBox, "", nullptr},
    {D::kInsertMyFilterId, ControlKind::SkinButton, "#@Insert MyFilter", nullptr},
    {D::kFilterComboId, ControlKind::ComboBox, "", nullptr},
    {D::kFilterBuilderId, ControlKind::SkinButton, "#@&Filter builder", nullptr},
    {D::kMyFilterId, ControlKind::SkinButton, "#@&MyFilter", nullptr},
    {D::kGraphId, ControlKind::Frame, "", nullptr},
    {D::kNewId, ControlKind::SkinButton, "#@&New", nullptr},
    {D::kCopyId, ControlKind::SkinButton, "#@Cop&y", nullptr},
    {D::kRenameId, ControlKind::SkinButton, "#@R&ename", nullptr},
    {D::kRemoveId, ControlKind::SkinButton, "#@Re&move", nullptr},
    {D::kSaveSettingsId, ControlKind::SkinButton, "#@Save settin&gs", nullptr},
    {D::kInfoId, ControlKind::Edit, "", nullptr},
    {D::kRangeAllId, ControlKind::RadioButton, "&All", nullptr},
    {D::kRangeWindowId, ControlKind::RadioButton, "&Window", nullptr},
    {D::kRangeBlockId, ControlKind::RadioButton, "&Block", nullptr},
    {D::kCurrentToolId, ControlKind::Label, "", nullptr},
    {D::kProgressId, ControlKind::Custom, "", kProgressClass},
    {static_cast<int>(CAuditionDlg::kSourceNameId), ControlKind::Label, "", nullptr},
    {static_cast<int>(CAuditionDlg::kOutputNameId), ControlKind::Label, "", nullptr},
    {static_cast<int>(CAuditionDlg::kChangeId), ControlKind::SkinButton, "#@C&hange", nullptr},
    {static_cast<int>(CAuditionDlg::kLocalTimeId), ControlKind::Edit, "", nullptr},
    {static_cast<int>(CAuditionDlg::kOverviewId), ControlKind::Custom, "", "OverViewLite"},
    {static_cast<int>(CAuditionDlg::kPlaySourceId), ControlKind::SkinButton, "#@Play so&urce", nullptr},
    {static_cast<int>(CAuditionDlg::kPlayResultId), ControlKind::SkinButton, "#@Play &result", nullptr},
    {D::kTestId, ControlKind::SkinButton, "#@&Test", nullptr},
    {D::kProcessId, ControlKind::SkinButton, "#@&Process", nullptr},
    {1, ControlKind::SkinButton, "#@&Close", nullptr},
    {2, ControlKind::SkinButton, "#@&Cancel", nullptr},
};

// Collects one DialogTemplate. Put, Label and Group append controls in call order, and Done then
// appends every kControls entry that was not placed. As a result each template carries the whole
// set.
class Builder {
 public:
  // The template starts with its id, caption and size, and an empty control list.
  Builder(unsigned id, const char* caption, int width, int height)
      : t_{id, caption, QSize(width, height), {}, false} {}

  // A control of the set, shown at r (text replaces the set's caption when given).
  Builder& Put(int id, QRect r, const char* text = nullptr, unsigned flags = 0) {
    // The id must be one of kControls'. Find gives no result otherwise.
    const Master* m = Find(id);
    // A null text keeps the set's caption. Builder11070 passes "#@&Save as" for kCopyId and so
    // replaces "#@Cop&y". The class name is carried for Custom kinds.
    t_.controls.push_back({m->kind, id, text ? text : m->text, r, flags, m->className});
    return *this;
  }
  // A text or frame without an id.
  Builder& Label(const char* text, QRect r, unsigned flags = 0) {
    // Texts and frames without an id are only placed, never looked up.
    t_.controls.push_back({ControlKind::Label, kNoControlId, text, r, flags});
    return *this;
  }
  // A group box around controls that are placed separately at their own rectangles. It has no id.
  Builder& Group(const char* text, QRect r) {
    t_.controls.push_back({ControlKind::GroupBox, kNoControlId, text, r});
    return *this;
  }
  // The rest of the set, hidden.
  DialogTemplate Done() {
    // Compares ids with the controls placed so far. Each missing entry gets a 10 by 10 rectangle
    // at the corner and kCtlHidden in place of any flags. In Builder11084 only the combo, graph,
    // info and ids 1 and 2 are placed, so every other entry of kControls is appended hidden, in
    // kControls order.
    for (const Master& m : kControls) {
      const bool placed = std::any_of(t_.controls.begin(), t_.controls.end(),
                                      [&m](const DialogControl& c) { return c.id == m.id; });
      if (!placed)
        t_.controls.push_back({m.kind, m.id, m.text, QRect(0, 0, 10, 10), kCtlHidden, m.className});
    }
    return t_;
  }

 private:
  static const Master* Find(int id) {
    return &*std::find_if(std::begin(kControls), std::end(kControls),
                          [id](const Master& m) { return m.id == id; });
  }
  DialogTemplate t_;
};

// Binds the two custom class names of this file to widget factories. kRegistered calls it before
// any template is registered.
void RegisterClasses() {
  RegisterControlClass(QString::fromLatin1(kModeButtonClass),
                       [](QWidget* parent, const DialogControl& control) {
                         auto* button = new QToolButton(parent);
                         button->setCheckable(true);
                         // Auto-exclusive: among sibling buttons with the same parent, checking
                         // one unchecks the other. The mode buttons therefore act as one radio
                         // set.
                         button->setAutoExclusive(true);
                         button->setAutoRaise(false);
                         button->setIconSize(QSize(24, 22));
                         // The set's text ("Modify", "Insert", "Remove") becomes the tooltip,
                         // shown on the 24 by 22 icon button.
                         button->setToolTip(QString::fromLatin1(control.text));
                         return button;
                       });
  RegisterControlClass(QString::fromLatin1(kProgressClass), [](QWidget* parent, const DialogControl&) {
    auto* bar = new QProgressBar(parent);
    // A 0..100 range, so values set on it are percentages. The bar shows no text.
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    return bar;
  });
}

// The plain Filter Builder form, 640 by 454. The mode buttons and tool list are on the left, the
// graph on the right, and the filter row, info, and Test, MyFilter and Close below. The Copy
// button is relabelled "#@&Save as" here only.
DialogTemplate Builder11070() {
  Builder b(D::kBuilderTemplateId, "Filter Builder", 640, 454);
  b.Put(D::kModifyId, QRect(12, 12, 32, 28)).Put(D::kInsertId, QRect(48, 12, 32, 28));
  b.Label("Tools:", QRect(12, 48, 100, 18)).Put(D::kToolListId, QRect(12, 68, 160, 232));
  b.Put(D::kInsertMyFilterId, QRect(12, 306, 160, 28));
  b.Put(D::kGraphId, QRect(184, 12, 444, 322));
  b.Label("&Filter:", QRect(12, 347, 44, 20)).Put(D::kFilterComboId, QRect(56, 344, 236, 24));
  b.Put(D::kNewId, QRect(300, 342, 60, 28)).Put(D::kCopyId, QRect(366, 342, 82, 28), "#@&Save as");
  b.Put(D::kRenameId, QRect(454, 342, 80, 28)).Put(D::kRemoveId, QRect(540, 342, 88, 28));
  b.Label("&Info:", QRect(12, 381, 44, 20)).Put(D::kInfoId, QRect(56, 378, 572, 24));
  b.Put(D::kTestId, QRect(300, 414, 90, 28)).Put(D::kMyFilterId, QRect(396, 414, 112, 28));
  // Id 1 keeps the set's caption "#@&Close".
  b.Put(1, QRect(514, 414, 114, 28));
  return b.Done();
}

// The test-run form, 640 by 530. It has no tool list or edit buttons; the graph, info, current
// tool and progress sit above an Audition group holding the source name, overview, local time and
// the two play buttons. Test stays hidden while MyFilter and Close remain.
DialogTemplate Builder11071() {
  Builder b(D::kTestRunTemplateId, "MyFilter - Test Run", 640, 530);
  b.Label("&Filter:", QRect(12, 15, 44, 20)).Put(D::kFilterComboId, QRect(56, 12, 236, 24));
  b.Put(D::kFilterBuilderId, QRect(300, 10, 130, 28));
  b.Put(D::kGraphId, QRect(12, 46, 616, 220));
  b.Label("&Info:", QRect(12, 279, 44, 20)).Put(D::kInfoId, QRect(56, 276, 572, 24));
  b.Label("Current tool:", QRect(12, 310, 90, 18)).Put(D::kCurrentToolId, QRect(104, 310, 200, 18));
  b.Put(D::kProgressId, QRect(312, 311, 316, 16));
  b.Group("Audition", QRect(12, 336, 616, 140));
  b.Label("Source file:", QRect(24, 358, 90, 18)).Put(CAuditionDlg::kSourceNameId, QRect(118, 358, 498, 18));
  b.Put(CAuditionDlg::kOverviewId, QRect(24, 382, 592, 14));
  b.Label("&Local processing time (in seconds):", QRect(24, 407, 250, 20));
  b.Put(CAuditionDlg::kLocalTimeId, QRect(280, 404, 60, 22));
  b.Put(CAuditionDlg::kPlaySourceId, QRect(24, 436, 130, 28))
      .Put(CAuditionDlg::kPlayResultId, QRect(162, 436, 130, 28));
  b.Put(D::kMyFilterId, QRect(394, 490, 112, 28)).Put(1, QRect(514, 490, 114, 28));
  return b.Done();
}

// The MyFilter form, 640 by 456. It adds the Range radio buttons and the destination file with
// Change. Process carries kCtlDefault, so it is the default button.
DialogTemplate Builder11072() {
  Builder b(D::kMyFilterTemplateId, "MyFilter", 640, 456);
  b.Label("&Filter:", QRect(12, 15, 44, 20)).Put(D::kFilterComboId, QRect(56, 12, 236, 24));
  b.Put(D::kFilterBuilderId, QRect(300, 10, 130, 28));
  b.Put(D::kGraphId, QRect(12, 46, 616, 200));
  b.Label("&Info:", QRect(12, 259, 44, 20)).Put(D::kInfoId, QRect(56, 256, 572, 24));
  b.Group("Range", QRect(12, 288, 256, 52));
  b.Put(D::kRangeAllId, QRect(24, 310, 56, 22)).Put(D::kRangeWindowId, QRect(88, 310, 86, 22));
  b.Put(D::kRangeBlockId, QRect(180, 310, 80, 22));
  b.Label("Current tool:", QRect(280, 296, 90, 18)).Put(D::kCurrentToolId, QRect(372, 296, 256, 18));
  b.Put(D::kProgressId, QRect(280, 320, 348, 16));
  b.Label("Source file:", QRect(12, 354, 110, 18)).Put(CAuditionDlg::kSourceNameId, QRect(126, 354, 502, 18));
  b.Label("Destination file:", QRect(12, 380, 110, 18))
      .Put(CAuditionDlg::kOutputNameId, QRect(126, 380, 400, 18));
  b.Put(CAuditionDlg::kChangeId, QRect(534, 376, 94, 26));
  b.Put(D::kTestId, QRect(304, 416, 100, 28))
      .Put(D::kProcessId, QRect(410, 416, 104, 28), nullptr, kCtlDefault);
  b.Put(1, QRect(520, 416, 108, 28));
  return b.Done();
}

// The full form, 700 by 616, places the controls of the three forms above in one dialog. MyFilter
// reads "#@My filter" here. kRemoveModeId is placed in none of the five templates, so Done hides
// it in every one.
DialogTemplate Builder302() {
  Builder b(D::kFullTemplateId, "Filter Builder", 700, 616);
  b.Put(D::kModifyId, QRect(12, 12, 32, 28)).Put(D::kInsertId, QRect(48, 12, 32, 28));
  b.Label("Tools:", QRect(12, 48, 100, 18)).Put(D::kToolListId, QRect(12, 68, 160, 200));
  b.Put(D::kInsertMyFilterId, QRect(12, 276, 160, 28));
  b.Label("&Filter:", QRect(184, 15, 48, 20)).Put(D::kFilterComboId, QRect(236, 12, 232, 24));
  b.Put(D::kFilterBuilderId, QRect(476, 10, 118, 28), "#@&Filter builder");
  b.Put(D::kMyFilterId, QRect(600, 10, 88, 28), "#@My filter");
  b.Put(D::kGraphId, QRect(184, 46, 504, 222));
  b.Put(D::kNewId, QRect(184, 276, 70, 28)).Put(D::kCopyId, QRect(260, 276, 70, 28));
  b.Put(D::kRenameId, QRect(336, 276, 80, 28)).Put(D::kRemoveId, QRect(422, 276, 86, 28));
  b.Put(D::kSaveSettingsId, QRect(514, 276, 174, 28));
  b.Label("&Info:", QRect(12, 317, 44, 20)).Put(D::kInfoId, QRect(56, 314, 632, 24));
  b.Group("Range:", QRect(12, 346, 256, 52));
  b.Put(D::kRangeAllId, QRect(24, 368, 56, 22)).Put(D::kRangeWindowId, QRect(88, 368, 86, 22));
  b.Put(D::kRangeBlockId, QRect(180, 368, 80, 22));
  b.Label("Current tool:", QRect(280, 354, 90, 18)).Put(D::kCurrentToolId, QRect(372, 354, 316, 18));
  b.Put(D::kProgressId, QRect(280, 378, 408, 16));
  b.Label("Source file:", QRect(12, 412, 110, 18)).Put(CAuditionDlg::kSourceNameId, QRect(126, 412, 562, 18));
  b.Label("Destination file:", QRect(12, 438, 110, 18))
      .Put(CAuditionDlg::kOutputNameId, QRect(126, 438, 460, 18));
  b.Put(CAuditionDlg::kChangeId, QRect(594, 434, 94, 26));
  b.Group("Audition", QRect(12, 468, 676, 96));
  b.Label("&Local processing time (in seconds):", QRect(24, 493, 250, 20));
  b.Put(CAuditionDlg::kLocalTimeId, QRect(280, 490, 60, 22));
  b.Put(CAuditionDlg::kPlaySourceId, QRect(364, 488, 150, 28))
      .Put(CAuditionDlg::kPlayResultId, QRect(526, 488, 150, 28));
  b.Put(CAuditionDlg::kOverviewId, QRect(24, 530, 652, 14));
  b.Put(D::kTestId, QRect(370, 576, 100, 28))
      .Put(D::kProcessId, QRect(476, 576, 104, 28), nullptr, kCtlDefault);
  b.Put(1, QRect(586, 576, 102, 28));
  return b.Done();
}

// The browser form, 520 by 392, shows the combo, the graph and a read-only info field. Id 1 is
// relabelled "#@&OK" and made default, and id 2 keeps "#@&Cancel".
DialogTemplate Builder11084() {
  Builder b(D::kBrowserTemplateId, "Filter Browser", 520, 392);
  b.Label("&Filter:", QRect(12, 15, 44, 20)).Put(D::kFilterComboId, QRect(56, 12, 300, 24));
  b.Put(D::kGraphId, QRect(12, 46, 496, 260));
  b.Label("&Info:", QRect(12, 319, 44, 20)).Put(D::kInfoId, QRect(56, 316, 452, 24), nullptr, kCtlReadOnly);
  b.Put(1, QRect(318, 352, 92, 28), "#@&OK", kCtlDefault).Put(2, QRect(416, 352, 92, 28));
  return b.Done();
}

// Runs once, during dynamic initialization of this file's namespace-scope constants: the classes
// first, then the five templates. Each template is copied out of the initializer list, which is
// const, and that copy is moved into registration.
const bool kRegistered = [] {
  RegisterClasses();
  for (DialogTemplate t : {Builder11070(), Builder11071(), Builder11072(), Builder302(), Builder11084()})
    RegisterDialogTemplate(std::move(t));
  return true;
}();

}  // namespace

// Keeps this file's registrations in a program that links the dialog.
void RegisterFilterBuilderTemplates() {
  (void)kRegistered;
}
