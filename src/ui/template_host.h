// What every dialog base shares: the controls built from its template, found by id, and
// placed in dialog units of the host's font (again whenever the font changes).
#pragma once

#include <QWidget>

#include "dialog_template.h"

class TemplateHost {
  public:
    // The control with template id `id`, or nullptr.
    QWidget* controlById(int id) const { return Form.ControlById(id); }
    template <class T>
    T* control(int id) const {
        return qobject_cast<T*>(Form.ControlById(id));
    }
    // The exclusive group of radio buttons that begins with control `firstId`.
    QButtonGroup* radioGroup(int firstId) const { return Form.RadioGroup(firstId); }
    const DialogTemplate& dialogTemplate() const { return *Form.Template(); }
    // Pixels per dialog unit of the host's present font.
    const DialogUnits& units() const { return Units; }

  protected:
    TemplateHost() = default;
    ~TemplateHost() = default;
    // Sets the template's font on `self`, creates the controls and places them.
    void BuildTemplate(QWidget* self, const DialogTemplate& t) {
        self->setFont(TemplateFont(t));
        Form.Build(self, t);
        LayoutTemplate(self);
    }
    // Places the controls for the present font; returns the template's client size.
    QSize LayoutTemplate(QWidget* self) {
        Units = DialogUnits::OfFont(self->font());
        return Form.Layout(Units);
    }

    TemplateForm Form;
    DialogUnits Units;
};
