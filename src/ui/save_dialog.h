// The "Salva foto" dialog: the picture on the screen or all of them, and the folder the
// copies go into. The folder is checked (and created on request) when OK is pressed and
// whenever one of the two radio buttons is clicked; a failed check keeps the dialog open.
#pragma once

#include <QString>

#include "dialog_base.h"
#include "message_box.h"
#include "show_platform.h"

class SaveDialog : public ZDialogBase {
    Q_OBJECT
  public:
    // `folder`: the folder proposed; `home`: the user's home folder, for "~/".
    SaveDialog(QWidget* owner, MessageBoxHost& messages, QString folder, QString home);

    // The folder last accepted by the check (without a trailing '/').
    QString Folder() const { return Accepted; }
    // "Tutte" rather than "Questa".
    bool All() const;

    void accept() override;

  private:
    // Checks the folder field; true when it is good.
    bool TakeData();
    void Browse();

    MessageBoxHost& Messages;
    QString Home;
    QString Accepted;
};

// Runs the dialog modally over `owner` with `folder` proposed (the user's home folder
// while none was accepted yet) and gives back the choice.
ShowPlatform::SaveChoice ExecSaveDialog(QWidget* owner, MessageBoxHost& messages, const std::string& folder);
