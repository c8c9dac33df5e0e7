// The output-name helpers on the program's Save dialog, driven offscreen: the chosen path
// and the label after OK, nothing changed after Cancel, and the label formats.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>

#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbox/OutputNameDlgHelpers.h"
#include "ui/DialogTemplate.h"

namespace {

// Set as the label's controlId property; the helpers take the same number to find the label.
constexpr int kLabelId = 1087;

class OutputNameDlgHelpersTest : public ::testing::Test {
 protected:
  OutputNameDlgHelpersTest() {
    // The label is a child of the dialog and starts with the text "old", so any change made by the
    // helpers can be seen.
    label = new QLabel(&dialog);
    label->setProperty("controlId", kLabelId);
    label->setText(QStringLiteral("old"));
  }

  // Answers the next Save dialog: types typed and presses OK, or Cancel when typed is empty.
  void AnswerSaveDialog(const QString& typed) {
    // A zero-time timer runs only once the event loop is turning, which here is the modal Save
    // dialog's loop. The lambda records the dialog's title, filters and default suffix before it
    // answers. An empty name means Cancel.
    QTimer::singleShot(0, [this, typed] {
      auto* save = qobject_cast<CFileDialog*>(QApplication::activeModalWidget());
      // A failed assertion here returns from the lambda only, not from the test.
      ASSERT_NE(save, nullptr);
      title = save->windowTitle();
      filters = save->nameFilters();
      suffix = save->defaultSuffix();
      if (typed.isEmpty()) {
        save->reject();
        return;
      }
      save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
      // The qualified call uses QDialog's accept and skips any override in CFileDialog.
      save->QDialog::accept();
    });
  }

  // Declared first, so it is built before the widgets below and destroyed after them.
  ui_test::AppFirst app;
  testing_support::TempDir dir;
  QWidget dialog;
  QLabel* label = nullptr;
  QString title;
  QStringList filters;
  QString suffix;
};

TEST_F(OutputNameDlgHelpersTest, OkStoresThePathAndSetsTheLabel) {
  struct Case {
    bool destinationLabel;
    const char* label;
  };
  // With false as the fifth argument the dialog offers two filters and a wav suffix. With a
  // destination label the text gets the "Destination file: " prefix.
  for (const Case& c : {Case{false, "NEW.wav"}, Case{true, "Destination file: NEW.wav"}}) {
    std::string name = dir.File("old.wav");
    AnswerSaveDialog(QString::fromStdString(dir.File("NEW.wav")));
    EXPECT_TRUE(ChooseOutputFile(&dialog, kLabelId, "Select a new name of the output file", &name, false,
                                 c.destinationLabel));
    EXPECT_EQ(name, dir.File("NEW.wav"));
    EXPECT_EQ(label->text().toStdString(), c.label);
    EXPECT_EQ(title, QStringLiteral("Select a new name of the output file"));
    EXPECT_EQ(suffix, QStringLiteral("wav"));
    ASSERT_EQ(filters.size(), 2);
  }
}

TEST_F(OutputNameDlgHelpersTest, CancelLeavesNameAndLabel) {
  std::string name = dir.File("old.wav");
  AnswerSaveDialog(QString());
  // Cancel answers false and leaves both the name and the label unchanged. With true as the fifth
  // argument the dialog offers three filters and no default suffix.
  EXPECT_FALSE(ChooseOutputFile(&dialog, kLabelId, "t", &name, true, true));
  EXPECT_EQ(name, dir.File("old.wav"));
  EXPECT_EQ(label->text(), QStringLiteral("old"));
  EXPECT_EQ(filters.size(), 3);
  EXPECT_TRUE(suffix.isEmpty());
}

TEST_F(OutputNameDlgHelpersTest, LabelsShowNameAndExtension) {
  // The label shows only the file name, with its extension's case kept, after the optional prefix;
  // nullptr adds no prefix.
  SetFileNameLabel(&dialog, kLabelId, "/music/Take One.WAV", "Source: ");
  EXPECT_EQ(label->text(), QStringLiteral("Source: Take One.WAV"));
  SetFileNameLabel(&dialog, kLabelId, "/music/Take One.WAV", nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Take One.WAV"));
  EXPECT_EQ(OutputLabelText("/a/b.raw", true), "Destination file: b.raw");
}

}  // namespace
