#pragma once
// CNotchDlg: the notch filter's dialog (template 164), a member of the filter dialog family.

#include "toolbox/IirFilterDlg.h"

class CNotchDlg : public CIirFilterDlg {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CNotchDlg(IToolContext& context, const Source& source, CIirFilterParams* params, std::string* outputName,
      QWidget* parent)
      : CIirFilterDlg(kSpec, context, source, params, outputName, parent) {}
};
