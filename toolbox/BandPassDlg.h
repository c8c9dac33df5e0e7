#pragma once
// CBandPassDlg: the band-pass filter's dialog (template 159), a member of the filter dialog family.

#include "toolbox/IirFilterDlg.h"

class CBandPassDlg : public CIirFilterDlg {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CBandPassDlg(IToolContext& context, const Source& source, CIirFilterParams* params, std::string* outputName,
      QWidget* parent)
      : CIirFilterDlg(kSpec, context, source, params, outputName, parent) {}
};
