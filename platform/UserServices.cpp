/*
 * Sends message boxes and progress to whichever IUserServices is installed, falling back to a
 * headless one that prints to stderr and answers defaults. The recording version installs itself
 * for its lifetime and answers boxes from its script. Each of its progress dialogs writes into a
 * shared log by index, so the records outlive the dialog objects.
 */
#include "platform/UserServices.h"

#include <cstdio>

namespace plat {

namespace {

class HeadlessProgress : public IProgress {
 public:
  int SetPercent(int) override { return 0; }
  void SetTitle(const std::string&) override {}
  void EnableAbort(bool) override {}
  void Close() override {}
};

HeadlessUserServices& Headless() {
  static HeadlessUserServices headless;
  return headless;
}

IUserServices* g_installed = nullptr;

}  // namespace

IUserServices& UserServices() { return g_installed ? *g_installed : Headless(); }

void InstallUserServices(IUserServices* services) { g_installed = services; }

// MB_DEFBUTTON2 picks the second button: MB_YESNO | MB_DEFBUTTON2 (0x104) gives IDNO. A
// yes/no/cancel box never defaults to Cancel, and MB_OK or any other type gives IDOK.
int DefaultAnswer(unsigned style) {
  bool second = (style & MB_DEFBUTTON2) != 0;
  switch (style & MB_TYPEMASK) {
    case MB_YESNO:
      return second ? IDNO : IDYES;
    case MB_YESNOCANCEL:
      return second ? IDNO : IDYES;
    case MB_OKCANCEL:
      return second ? IDCANCEL : IDOK;
    default:
      return IDOK;
  }
}

int HeadlessUserServices::MessageBox(const std::string& text, unsigned style) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return DefaultAnswer(style);
}

std::unique_ptr<IProgress> HeadlessUserServices::CreateProgress(const std::string&) {
  return std::make_unique<HeadlessProgress>();
}

class RecordingUserServices::Progress : public IProgress {
 public:
  Progress(std::shared_ptr<std::vector<ProgressRecord>> log, std::size_t index, int abortAfter)
      : log_(std::move(log)), index_(index), abortAfter_(abortAfter) {}
  int SetPercent(int percent) override {
    Record().percents.push_back(percent);
    ++calls_;
    // With abortAfter_ 3, calls 1 and 2 answer 0, and call 3 and every later one answer 1.
    return abortAfter_ > 0 && calls_ >= abortAfter_ ? 1 : 0;
  }
  void SetTitle(const std::string& title) override { Record().title = title; }
  void EnableAbort(bool enable) override { Record().abortEnabled = enable; }
  void Close() override { Record().closed = true; }

 private:
  ProgressRecord& Record() { return (*log_)[index_]; }
  std::shared_ptr<std::vector<ProgressRecord>> log_;
  std::size_t index_;
  int abortAfter_;
  int calls_ = 0;
};

// Saves whatever was installed and restores it on destruction, so nested instances must end in the
// reverse order of their creation.
RecordingUserServices::RecordingUserServices()
    : previous_(g_installed), progresses_(std::make_shared<std::vector<ProgressRecord>>()) {
  InstallUserServices(this);
}

RecordingUserServices::~RecordingUserServices() { InstallUserServices(previous_); }

int RecordingUserServices::MessageBox(const std::string& text, unsigned style) {
  messages_.push_back({text, style});
  // Each box is recorded before its answer is chosen, whether scripted or not.
  if (answers_.empty()) return DefaultAnswer(style);
  int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void RecordingUserServices::PumpEvents(int) { ++pumps_; }

void RecordingUserServices::SetWaitCursor(bool on) { waitCursor_ = on; }

std::unique_ptr<IProgress> RecordingUserServices::CreateProgress(const std::string& title) {
  progresses_->push_back({title, {}, true, false});
  // The dialog takes the abort setting as it is now; a later AbortProgressAfter does not change
  // it.
  return std::make_unique<Progress>(progresses_, progresses_->size() - 1, abortAfter_);
}

}  // namespace plat
