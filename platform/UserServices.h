#pragma once
// The one door from Qt-free code to the user: message boxes, event pumping during long
// work, the wait cursor and progress dialogs. The Qt program installs its implementation
// at start-up; tests install a RecordingUserServices with scripted answers; with nothing
// installed a headless implementation writes messages to stderr and answers the default.

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Message box styles and answers, with the classic values so that callers can pass
// "extra style bits" through unchanged.
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_TYPEMASK = 0x000F;
inline constexpr unsigned MB_ICONMASK = 0x00F0;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A modeless progress dialog as long work sees it.
class IProgress {
 public:
  virtual ~IProgress() = default;
  // percent 0..100 while working, 101 when finished; pumps events; answers non-zero
  // once the user has aborted (and from then on).
  virtual int SetPercent(int percent) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Enables or disables button 1 (Abort).
  virtual void EnableAbort(bool enable) = 0;
  virtual void Close() = 0;
};

class IUserServices {
 public:
  virtual ~IUserServices() = default;
  // Shows text with the product caption; style holds MB_ buttons, icon and default
  // button bits. Answers IDOK, IDCANCEL, IDYES or IDNO.
  virtual int MessageBox(const std::string& text, unsigned style) = 0;
  // Handles pending events, at most maxEvents of them.
  virtual void PumpEvents(int maxEvents) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  virtual std::unique_ptr<IProgress> CreateProgress(const std::string& title) = 0;
  // The sound of a message box with the MB_ icon bits of style (0xFFFFFFFF: the simple
  // beep), without a box.
  virtual void Beep(unsigned style) = 0;
};

// The services installed now (never null). Install(nullptr) puts the headless one back.
IUserServices& UserServices();
void InstallUserServices(IUserServices* services);

// The default answer of a box of the given style, as a user pressing Enter would give.
int DefaultAnswer(unsigned style);

// Headless: messages go to stderr, every question gets its default answer, progress never
// aborts.
class HeadlessUserServices : public IUserServices {
 public:
  int MessageBox(const std::string& text, unsigned style) override;
  void PumpEvents(int) override {}
  void SetWaitCursor(bool) override {}
  std::unique_ptr<IProgress> CreateProgress(const std::string& title) override;
  void Beep(unsigned) override {}
};

// For tests: records every message, beep and progress report and answers from a script.
// Installs itself for its lifetime.
class RecordingUserServices : public IUserServices {
 public:
  struct Message {
    std::string text;
    unsigned style;
  };
  struct ProgressRecord {
    std::string title;
    std::vector<int> percents;
    bool abortEnabled = true;
    bool closed = false;
  };

  RecordingUserServices();
  ~RecordingUserServices() override;
  RecordingUserServices(const RecordingUserServices&) = delete;
  RecordingUserServices& operator=(const RecordingUserServices&) = delete;

  int MessageBox(const std::string& text, unsigned style) override;
  void PumpEvents(int maxEvents) override;
  void SetWaitCursor(bool on) override;
  std::unique_ptr<IProgress> CreateProgress(const std::string& title) override;
  void Beep(unsigned style) override { beeps_.push_back(style); }

  // Answers for the next boxes, in order; when none is left a box gets its default.
  void ScriptAnswers(std::initializer_list<int> answers) { answers_.insert(answers_.end(), answers); }
  // The progress dialogs created from now on report an abort from their n-th SetPercent
  // call on (1 = the first); 0 never aborts.
  void AbortProgressAfter(int calls) { abortAfter_ = calls; }

  const std::vector<Message>& Messages() const { return messages_; }
  // The style of every beep, in order.
  const std::vector<unsigned>& Beeps() const { return beeps_; }
  const std::vector<ProgressRecord>& Progresses() const { return *progresses_; }
  int PumpCount() const { return pumps_; }
  bool WaitCursorOn() const { return waitCursor_; }
  void Clear() {
    messages_.clear();
    progresses_->clear();
    beeps_.clear();
  }

 private:
  class Progress;
  IUserServices* previous_ = nullptr;
  std::deque<int> answers_;
  std::vector<Message> messages_;
  std::vector<unsigned> beeps_;
  std::shared_ptr<std::vector<ProgressRecord>> progresses_;
  int abortAfter_ = 0;
  int pumps_ = 0;
  bool waitCursor_ = false;
};

}  // namespace plat
