#pragma once
// CIirFilterDlg: the family of the five filter dialogs (low-pass, high-pass, band-pass,
// notch, band-stop). They differ only in their template, captions, help context, the
// number of frequency fields and the validity rule, which a CIirFilterDlg::Spec holds; the
// derived classes (CLowPassDlg ...) pick theirs. Process checks the output name and the
// values and writes them through the caller's pointers; Play source and Play result
// audition a short block around the source's cursor, the result filtered once into a
// temporary file per dialog and reused while the values and the block stay the same.
// User-interface thread only.

#include <cstdint>
#include <string>

#include "toolbox/IirFilterEngine.h"
#include "ui/SkinDialog.h"

class IToolContext;

class CIirFilterDlg : public CSkinDialog {
  Q_OBJECT
 public:
  struct Spec {
    unsigned templateId;
    int type;              // kIirLowPass ...
    unsigned captionId;    // string id of the caption
    unsigned helpId;
    bool band;             // two frequency fields
    unsigned lowEdit, lowLabel, lowLabelText;
    unsigned highEdit, highLabel, highLabelText;  // band filters only
    unsigned combo, outputLabel, changeButton;
  };
  static constexpr unsigned kLinearPhase = 1113;
  static constexpr unsigned kLocalTime = 1122;
  static constexpr unsigned kPlaySource = 1120;
  static constexpr unsigned kPlayResult = 1121;

  // The source's path, rate, cursor and length [frames]; registered: its soundfile belongs
  // to a soundtree (the output name cannot be changed). params and outputName are the
  // caller's values, written back at Process and at Play result.
  struct Source {
    std::string path;
    int rate = 44100;
    std::int64_t cursor = 0;
    std::int64_t length = 0;
    bool registered = false;
  };

  CIirFilterDlg(const Spec& spec, IToolContext& context, const Source& source, CIirFilterParams* params,
                std::string* outputName, QWidget* parent);
  ~CIirFilterDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnCommand(unsigned id) override;
  void OnChangeOutput();
  void OnPlaySource();
  void OnPlayResult();
  // Reads and checks the fields; 0 valid (out filled), -1 refused with its messages.
  int Validate(CIirFilterParams* out);

  // The temporary preview file ("" before the first Play result) and how often the
  // filter ran for previews.
  const std::string& PreviewPath() const { return tempPath_; }
  int PreviewRuns() const { return previewRuns_; }

  // Builds the template of a family member.
  static DialogTemplate MakeTemplate(const Spec& spec, const char* caption);

 private:
  void Preview();
  void DeletePreview();
  const Spec spec_;
  IToolContext& context_;
  Source source_;
  CIirFilterParams* params_;
  std::string* outputName_;
  CIirFilterParams last_;
  std::int64_t lastFirst_ = -1;
  std::int64_t lastLast_ = -1;
  std::string tempPath_;
  bool previewValid_ = false;
  bool tempCreated_ = false;
  int playMode_ = 1;  // 0 source, 1 result
  int previewRuns_ = 0;
};
