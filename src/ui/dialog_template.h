// Dialog templates: a dialog, page or bar described as a table of controls placed in
// dialog units, and the child widgets built from it.
//
// A dialog unit (DLU) is a quarter of the dialog font's average character width across
// and an eighth of its height down, so a template keeps its proportions at any font size
// and display scale. Positions are in DLUs from the host's top-left corner; the host's
// own size is the template's Width x Height DLUs (its client area).
//
// Describing a template:
//
//     const DialogTemplate& SaveTemplate() {
//         using enum ControlKind;
//         static const DialogTemplate t{136, 220, 96, "Salva foto", {
//             {1039, GroupBox, "Immagine/i da salvare", 7, 7, 206, 28},
//             {1040, RadioButton, "Questa", 20, 18, 60, 10, ControlStyle::GroupStart},
//             {1009, RadioButton, "Tutte", 100, 18, 60, 10},
//             {1042, Edit, "", 7, 53, 160, 12},
//             {1, DefaultButton, "OK", 107, 75, 50, 14},
//         }};
//         return t;
//     }
//
// Controls are created in table order (a later control lies above an earlier one, so a
// group box comes before the buttons inside it) as children of the host, never of a
// group box. Each created widget carries its template id in the dynamic property
// "brisuTemplateId" and its kind in "brisuControlKind"; the host finds it with
// controlById(id). Texts are UTF-8; a non-zero TextId takes the text from the string
// table instead.
//
// Kinds and the widgets made for them:
//   PushButton, DefaultButton   QPushButton (the default one answers Enter)
//   OwnerDrawButton             FaceButton: draws the faces it is given (face_button.h)
//   StaticText                  QLabel (Centred / RightAligned; NoPrefix is implied)
//   Edit                        QLineEdit, bordered unless NoBorder; ReadOnly, Centred,
//                               Digits (only 0-9 can be typed), MultiLine (QPlainTextEdit)
//   GroupBox                    QGroupBox with the text as its title
//   RadioButton                 QRadioButton; GroupStart begins a new exclusive group
//                               (radioGroup(firstId) gives its QButtonGroup, whose button
//                               ids are 0, 1, ... in table order); a radio button without
//                               GroupStart joins the group of the radio button before it.
//                               CheckedRadio / SetCheckedRadio read and set the index.
//   CheckBox                    QCheckBox
//   ComboBox                    QComboBox, not editable unless Editable; the template's
//                               height is that of the open list: the closed box is one
//                               line high, as on the platform
//   List                        QListWidget
//   Icon                        QLabel showing a 32 x 32 pixmap at (X, Y); W, H ignored
//   Slider                      QSlider, horizontal unless Vertical; TickMarks below it
//   ColourSwatch                ColourSwatch: a framed rectangle of one colour
//   Frame                       QFrame drawn as an etched rectangle
//   Custom                      a plain QWidget the host fills itself (a preview window)
//   SpinBox                     QDoubleSpinBox; the host sets its range and steps
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QButtonGroup;
class QFont;
class QWidget;

enum class ControlKind {
    PushButton,
    DefaultButton,
    OwnerDrawButton,
    StaticText,
    Edit,
    GroupBox,
    RadioButton,
    CheckBox,
    ComboBox,
    List,
    Icon,
    Slider,
    ColourSwatch,
    Frame,
    Custom,
    SpinBox,
};

namespace ControlStyle {
enum : unsigned {
    None = 0,
    GroupStart = 1u << 0,    // radio button: first of a new exclusive group
    Disabled = 1u << 1,      // created disabled
    Hidden = 1u << 2,        // created hidden
    ReadOnly = 1u << 3,      // edit
    Centred = 1u << 4,       // edit, static text
    RightAligned = 1u << 5,  // edit, static text
    Digits = 1u << 6,        // edit: only the digits 0-9 can be typed
    NoBorder = 1u << 7,      // edit
    MultiLine = 1u << 8,     // edit
    Editable = 1u << 9,      // combo box with an edit field
    Vertical = 1u << 10,     // slider
    TickMarks = 1u << 11,    // slider
    NoFocus = 1u << 12,      // the control never takes the keyboard focus
};
}

struct ControlTemplate {
    int Id = -1;  // -1 for controls nobody looks up (labels)
    ControlKind Kind = ControlKind::StaticText;
    const char* Text = "";
    int X = 0, Y = 0, W = 0, H = 0;  // dialog units
    unsigned Style = ControlStyle::None;
    int TextId = 0;  // string-table id; non-zero replaces Text
};

struct DialogTemplate {
    int Id = 0;
    int Width = 0, Height = 0;  // dialog units of the client area
    const char* Title = "";
    std::vector<ControlTemplate> Controls;
    int TitleId = 0;  // string-table id; non-zero replaces Title
    const char* FontFamily = "MS Sans Serif";
    int PointSize = 8;
};

// Pixels per dialog unit of a font, as the platform measures them: BaseX is the average
// width of the 52 letters A-Z a-z (rounded), BaseY the font's line height. Logical
// (device-independent) pixels.
struct DialogUnits {
    int BaseX = 8, BaseY = 16;

    static DialogUnits OfFont(const QFont& font);
    // Dialog units to pixels, rounded to the nearest.
    int X(int dlu) const;
    int Y(int dlu) const;
    QRect Rect(int x, int y, int w, int h) const {
        return QRect(X(x), Y(y), X(x + w) - X(x), Y(y + h) - Y(y));
    }
    QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }
};

// The font a template names (family and points). "MS Sans Serif" is substituted by the
// system's sans face through QFont::insertSubstitution (SubstituteDialogFonts).
QFont TemplateFont(const DialogTemplate& t);
// Makes "MS Sans Serif" resolve to the system's sans face; safe to call more than once.
void SubstituteDialogFonts();

// The text of a template entry: the string table's when TextId is set.
QString TemplateText(const char* text, int textId);

// The index of the checked button of a radio group (0, 1, ... in template order), -1 when
// none is checked; and checking one, -1 clearing them all (a field not yet set).
int CheckedRadio(const QButtonGroup* group);
void SetCheckedRadio(QButtonGroup* group, int index);

// The widgets built from one template inside a host widget.
class TemplateForm {
  public:
    // Creates the controls as children of `host`, in table order, unplaced.
    void Build(QWidget* host, const DialogTemplate& t);
    // Places every control for the host's present font; returns the client size.
    QSize Layout(const DialogUnits& units);

    const DialogTemplate* Template() const { return Source; }
    QWidget* ControlById(int id) const;  // the first with that id, or nullptr
    QButtonGroup* RadioGroup(int firstId) const;
    const ControlTemplate* EntryOf(const QWidget* control) const;

  private:
    struct Item {
        const ControlTemplate* Entry;
        QWidget* Widget;
    };
    const DialogTemplate* Source = nullptr;
    QWidget* Host = nullptr;
    std::vector<Item> Items;
    std::vector<std::pair<int, QButtonGroup*>> Groups;
};
