// The About box: the product's name, icon and version.
#pragma once

#include "dialog_base.h"

class AboutBox : public ZDialogBase {
    Q_OBJECT
  public:
    explicit AboutBox(QWidget* parent);
};

// Runs the About box modally over `owner`.
void ExecAboutBox(QWidget* owner);

// The version the About box shows.
inline constexpr char kProgramVersion[] = "1.23.04";
