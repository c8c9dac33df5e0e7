#pragma once
// CMainToolBar: the strip of picture buttons and the two numeric fields under the main
// frame's menu. Each button stands for a command of the main frame: a press on a clickable
// button emits commandClicked with the command id; the mouse entering and leaving any control
// emits hoverEntered / hoverLeft with the control's id so that the frame can show a hint.
// Every control carries its id in the kControlIdProperty property (FindControl finds it).
// The resolution and multiplier fields and the channel buttons follow the active sound
// window (UpdateFromWindow); the spins and the fields ask for a new value through
// resolutionRequested / multiplierRequested, and the frame answers with UpdateFromWindow.
// The main frame creates one in its toolbar place and keeps it for its lifetime.
// User-interface thread only.

#include <QWidget>
#include <vector>

class CSpinControl;
class QAbstractButton;
class QLineEdit;

class CMainToolBar : public QWidget {
  Q_OBJECT
 public:
  // Control ids of the toolbar.
  static constexpr int kOpenFile = 102;
  static constexpr int kSynchro = 101;
  static constexpr int kPlay = 107;
  static constexpr int kRecord = 108;
  static constexpr int kLeftChannel = 110;
  static constexpr int kRightChannel = 111;
  static constexpr int kLed = 115;
  static constexpr int kResolutionLabel = 1001;
  static constexpr int kResolutionField = 104;
  static constexpr int kResolutionSpin = 103;
  static constexpr int kMultiplierLabel = 1002;
  static constexpr int kMultiplierField = 105;
  static constexpr int kMultiplierSpin = 106;
  static constexpr int kSpectrum = 116;
  static constexpr int kSpectralView = 117;
  static constexpr int kPlaylist = 114;
  static constexpr int kSoundTree = 112;
  static constexpr int kInfo = 109;
  static constexpr int kHelp = 113;

  // A picture button: its control id, its bitmap, its left and right edge [pixels] and the
  // command it sends (0: the button acts inside the toolbar).
  struct ButtonSpec {
    int id;
    const char* bitmap;
    int left, right;  // [pixels]
    unsigned command;
  };
  static const std::vector<ButtonSpec>& Buttons();
  // The command a button sends; 0 when it sends none.
  static unsigned CommandOf(int buttonId);

  // What the toolbar shows of the active sound window.
  struct WindowView {
    bool present = false;  // a sound window is active
    bool wave = false;     // it is a wave window: it has a multiplier
    bool stereo = false;
    int shownChannel = 0;  // 0 both, 1 the right channel only, 2 the left channel only
    int resolution = 1;    // [positions/column]
    int multiplier = 1;
    // A binary window is active and the fields show another window's multiplier (the last
    // wave window opened) while multiplier synchronisation is on.
    bool multiplierFollows = false;
  };

  explicit CMainToolBar(QWidget* parent = nullptr);

  // The fields, spins and channel buttons follow the window; the synchronisation button
  // shows its alternate (off) picture exactly when syncOn is false, unless it is held.
  void UpdateFromWindow(const WindowView& view, bool syncOn);
  // hold adds one to the hold counter, release takes one off (not below 0).
  void HoldSynchroButton(bool hold);
  QString FieldText(int id) const;
  // A spin's arrow: SB_LINEUP doubles the field's value, SB_LINEDOWN halves it.
  void OnSpin(int spinId, int code);
  // A field's value was typed (on leaving it or on Enter): a new positive value is asked
  // for; anything else beeps and stays as typed.
  void OnFieldEntered(int fieldId);

  // A button that is not clickable swallows presses and is drawn greyed, but still reports
  // hovering.
  void SetButtonClickable(int id, bool clickable);
  bool IsButtonClickable(int id) const;
  // Shows the button's alternate picture (the bitmap name with "A" appended) or its normal one.
  void SetButtonAlternate(int id, bool alternate);
  bool IsButtonAlternate(int id) const;

 signals:
  void commandClicked(unsigned command);
  void resolutionRequested(int resolution);
  void multiplierRequested(int multiplier);
  // Pressed buttons that act inside the toolbar: synchronisation and the channel buttons.
  void buttonClicked(int id);
  void hoverEntered(int id);
  void hoverLeft(int id);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractButton* Button(int id) const;
  QLineEdit* Field(int id) const;
  void UpdatePicture(QAbstractButton* button);

  WindowView view_;
  int holdCount_ = 0;
};
