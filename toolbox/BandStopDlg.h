#pragma once
// CBandStopDlg: the band-stop filter's dialog (template 11049), a member of the filter dialog family.

#include "toolbox/IirFilterDlg.h"

class CBandStopDlg : public CIirFilterDlg {
  Q_OBJECT
 public:
  static const Spec kSpec;
  CBandStopDlg(IToolContext& context, const Source& source, CIirFilterParams* params, std::string* outputName,
      QWidget* parent)
      : CIirFilterDlg(kSpec, context, source, params, outputName, parent) {}
};
