#pragma once
// CHighPassDlg: the high-pass filter's dialog (template 162), a member of the filter dialog family.

#include "toolbox/IirFilterDlg.h"

class CHighPassDlg : public CIirFilterDlg {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CHighPassDlg(IToolContext& context, const Source& source, CIirFilterParams* params, std::string* outputName,
      QWidget* parent)
      : CIirFilterDlg(kSpec, context, source, params, outputName, parent) {}
};
