/*
 * Tests the user-interaction service: which answer a message box gives by default, and a recording
 * substitute that installs itself as the current service, answers from a script and logs messages
 * and progress reports.
 */
#include "platform/UserServices.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(UserServices, DefaultAnswersFollowTheButtonsAndTheDefaultButton) {
  struct Case {
    unsigned style;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONSTOP, IDOK},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  // The default is the first button unless MB_DEFBUTTON2 picks the second. Yes/No with it gives
  // IDNO, and OK/Cancel with it gives IDCANCEL.
  for (const Case& c : cases) EXPECT_EQ(DefaultAnswer(c.style), c.answer) << c.style;
}

TEST(UserServices, RecordingServicesAnswerFromTheScriptAndRestoreThePrevious) {
  IUserServices* before = &UserServices();
  {
    RecordingUserServices rec;
    EXPECT_EQ(&UserServices(), &rec);
    rec.ScriptAnswers({IDNO});
    EXPECT_EQ(UserServices().MessageBox("Proceed?", MB_YESNO), IDNO);
    EXPECT_EQ(UserServices().MessageBox("Again?", MB_YESNO), IDYES);  // script used up
    ASSERT_EQ(rec.Messages().size(), 2u);
    EXPECT_EQ(rec.Messages()[0].text, "Proceed?");
  }
  // Leaving the scope puts back the service that was current before.
  EXPECT_EQ(&UserServices(), before);
}

TEST(UserServices, RecordedProgressKeepsReportsAndAbortsWhenScripted) {
  RecordingUserServices rec;
  // The abort starts with the second report and stays on for every report after it.
  rec.AbortProgressAfter(2);
  auto progress = UserServices().CreateProgress("Copying file");
  progress->EnableAbort(false);
  EXPECT_EQ(progress->SetPercent(10), 0);
  EXPECT_NE(progress->SetPercent(20), 0);
  EXPECT_NE(progress->SetPercent(30), 0);  // the abort sticks
  progress->Close();
  ASSERT_EQ(rec.Progresses().size(), 1u);
  EXPECT_EQ(rec.Progresses()[0].percents, (std::vector<int>{10, 20, 30}));
  EXPECT_FALSE(rec.Progresses()[0].abortEnabled);
  EXPECT_TRUE(rec.Progresses()[0].closed);
}
