#pragma once
// CLowPassDlg: the low-pass filter's dialog (template 154), a member of the filter dialog family.

#include "toolbox/IirFilterDlg.h"

class CLowPassDlg : public CIirFilterDlg {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CLowPassDlg(IToolContext& context, const Source& source, CIirFilterParams* params, std::string* outputName,
      QWidget* parent)
      : CIirFilterDlg(kSpec, context, source, params, outputName, parent) {}
};
