#pragma once
// IFilterRunHost: what a filter run needs of whoever started it (the Filter Builder dialog,
// a test, the bench): the display of the step that runs, the progress of its engine and the
// user's Break. A run calls it on its own thread (the user-interface thread in the program).

class CFilterItem;

class IFilterRunHost {
 public:
  virtual ~IFilterRunHost() = default;
  // A processing step starts: show its name, reset the progress to 0, highlight item index
  // in the view. Answers 0.
  virtual int ShowRunningItem(const CFilterItem& item, int index) = 0;
  // The running engine has done fraction (0..1) of its step; answers non-zero to stop it
  // (the user pressed Break).
  virtual int Progress(double fraction) = 0;
  // True once the user pressed Break during this run. Whether the run stopped is the run's
  // own answer: a Break pressed after its last step answered done stops nothing.
  virtual bool BreakRequested() const = 0;
};

// A host that shows nothing and never stops a run.
class CSilentFilterRunHost : public IFilterRunHost {
 public:
  int ShowRunningItem(const CFilterItem&, int) override { return 0; }
  int Progress(double) override { return 0; }
  bool BreakRequested() const override { return false; }
};
