/*
 * Checks the message-box and beep helpers against a RecordingUserServices, which records each
 * box's text and style and each beep style requested while it is in scope, and which answers boxes
 * from a scripted list. Every case uses a fresh recorder and one scripted answer, and expects
 * exactly one box.
 */
#include "storage/MessageBoxes.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/UserServices.h"

using namespace plat;

TEST(MessageBoxes, EachHelperShowsItsButtonsAndIconAndAnswersTheUsersChoice) {
  struct Case {
    const char* what;
    std::function<int()> call;
    std::string text;
    unsigned style;
    int answer;
  } cases[] = {
      {"ShowError", [] { return ShowError("Bad."); }, "Bad.", MB_OK | MB_ICONSTOP, IDOK},
      {"ShowErrorId",
       [] {
         // ShowErrorId returns no value, so the lambda supplies IDOK. The case still checks that
         // id 5281 became its text, shown with the stop icon.
         ShowErrorId(5281);
         return IDOK;
       },
       "Out of memory.", MB_OK | MB_ICONSTOP, IDOK},
      {"ShowInfo", [] { return ShowInfo("Done."); }, "Done.", MB_OK | MB_ICONINFORMATION, IDOK},
      {"ShowInfoId",
       [] {
         ShowInfoId(5087);
         return IDOK;
       },
       "Copying file", MB_OK | MB_ICONINFORMATION, IDOK},
      {"AskYesNo", [] { return AskYesNo("Go?"); }, "Go?", MB_YESNO | MB_ICONQUESTION, IDNO},
      {"AskYesNoId", [] { return AskYesNoId(5091, MB_DEFBUTTON2); }, "The undo file already exists. Proceed?",
       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
  };
  for (const Case& c : cases) {
    RecordingUserServices rec;
    rec.ScriptAnswers({c.answer});
    EXPECT_EQ(c.call(), c.answer) << c.what;
    ASSERT_EQ(rec.Messages().size(), 1u) << c.what;
    EXPECT_EQ(rec.Messages()[0].text, c.text) << c.what;
    EXPECT_EQ(rec.Messages()[0].style, c.style) << c.what;
  }
}

TEST(MessageBoxes, BeepSoundsWithItsStyleAndShowsNoBox) {
  RecordingUserServices rec;
  MessageBeep(MB_ICONEXCLAMATION);
  // An all-ones style comes back unchanged in the recorded list.
  MessageBeep(0xFFFFFFFFu);
  EXPECT_EQ(rec.Beeps(), (std::vector<unsigned>{MB_ICONEXCLAMATION, 0xFFFFFFFFu}));
  EXPECT_TRUE(rec.Messages().empty());
  rec.Clear();
  EXPECT_TRUE(rec.Beeps().empty());
}
