/*
 * Turns a table of controls in dialog units into Qt widgets. Building walks the table once, makes
 * a widget for each entry, tags it with its id and kind, and gathers radio buttons into exclusive
 * groups; it sets no positions. Placement is a separate pass over the recorded pairs of entry and
 * widget, so it can be repeated with the units of a new font. The form keeps pointers into the
 * template, which must therefore outlive it unchanged.
 */
#include "dialog_template.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <cmath>

#include "colour_swatch.h"
#include "face_button.h"
#include "string_table.h"

namespace {

// The platform's multiply-divide: the product over the divisor, rounded half away from 0.
int MulDiv(int a, int b, int c) {
    // The product is formed in 64 bits, so two large ints do not overflow. With a = 7, b = 6, c =
    // 4 it is 42, and (42 + 2) / 4 gives 11 for 10.5; -42 gives -11.
    const long long p = static_cast<long long>(a) * b;
    const long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
    return static_cast<int>(q);
}

bool Has(unsigned style, unsigned flag) {
    return (style & flag) != 0;
}

// Gives the horizontal part only; callers add the vertical one. Centred wins when both flags are
// set.
Qt::Alignment TextAlignment(unsigned style) {
    if (Has(style, ControlStyle::Centred)) return Qt::AlignHCenter;
    if (Has(style, ControlStyle::RightAligned)) return Qt::AlignRight;
    return Qt::AlignLeft;
}

QWidget* MakeControl(QWidget* host, const ControlTemplate& c) {
    using enum ControlKind;
    const QString text = TemplateText(c.Text, c.TextId);
    switch (c.Kind) {
        case PushButton:
        case DefaultButton: {
            auto* b = new QPushButton(text, host);
            // Push buttons in a QDialog are auto-default: one with the focus would take Enter from
            // the template's default button.
            b->setAutoDefault(false);
            if (c.Kind == DefaultButton) b->setDefault(true);
            return b;
        }
        case OwnerDrawButton: {
            auto* b = new FaceButton(host);
            b->setText(text);
            return b;
        }
        case StaticText: {
            auto* l = new QLabel(text, host);
            // Without this the label would guess the format and could read a text with tags as
            // rich text.
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(TextAlignment(c.Style) | Qt::AlignTop);
            l->setWordWrap(true);
            return l;
        }
        case Edit: {
            if (Has(c.Style, ControlStyle::MultiLine)) {
                auto* e = new QPlainTextEdit(text, host);
                e->setReadOnly(Has(c.Style, ControlStyle::ReadOnly));
                if (Has(c.Style, ControlStyle::NoBorder)) e->setFrameStyle(QFrame::NoFrame);
                return e;
            }
            auto* e = new QLineEdit(text, host);
            e->setReadOnly(Has(c.Style, ControlStyle::ReadOnly));
            e->setAlignment(TextAlignment(c.Style) | Qt::AlignVCenter);
            e->setFrame(!Has(c.Style, ControlStyle::NoBorder));
            // The validator belongs to the edit and goes with it. It limits typing and accepts an
            // empty field, but does not filter text set by code.
            if (Has(c.Style, ControlStyle::Digits))
                e->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            return e;
        }
        case GroupBox:
            return new QGroupBox(text, host);
        case RadioButton:
            return new QRadioButton(text, host);
        case CheckBox:
            return new QCheckBox(text, host);
        case ComboBox: {
            auto* b = new QComboBox(host);
            b->setEditable(Has(c.Style, ControlStyle::Editable));
            return b;
        }
        case List:
            return new QListWidget(host);
        case Icon: {
            auto* l = new QLabel(host);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return l;
        }
        case Slider: {
            auto* s = new QSlider(Has(c.Style, ControlStyle::Vertical) ? Qt::Vertical : Qt::Horizontal, host);
            if (Has(c.Style, ControlStyle::TickMarks))
                s->setTickPosition(Has(c.Style, ControlStyle::Vertical) ? QSlider::TicksRight
                                                                        : QSlider::TicksBelow);
            return s;
        }
        case ColourSwatch:
            // The leading :: names the widget class; the plain name is the enumerator here,
            // because of the using enum above.
            return new ::ColourSwatch(host);
        case Frame: {
            auto* f = new QFrame(host);
            f->setFrameStyle(QFrame::Box | QFrame::Sunken);
            return f;
        }
        case Custom:
            return new QWidget(host);
        case SpinBox:
            return new QDoubleSpinBox(host);
    }
    // Reached only by a kind outside the enum; a plain widget spares Build a null check.
    return new QWidget(host);
}

}  // namespace

DialogUnits DialogUnits::OfFont(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits u;
    // There are 52 letters, so dividing by 26 gives twice the average width, and adding 1 before
    // halving rounds it. A total of 345 pixels gives 13, then 14 / 2 = 7. The lower bound of 1
    // keeps controls from collapsing to nothing.
    u.BaseX = std::max(1, (letters / 26 + 1) / 2);
    u.BaseY = std::max(1, metrics.height());
    return u;
}

int DialogUnits::X(int dlu) const {
    return MulDiv(dlu, BaseX, 4);
}
int DialogUnits::Y(int dlu) const {
    return MulDiv(dlu, BaseY, 8);
}

QFont TemplateFont(const DialogTemplate& t) {
    // The substitution has to be registered before the font is resolved, or the family may match
    // some other face.
    SubstituteDialogFonts();
    QFont font(QString::fromUtf8(t.FontFamily));
    font.setPointSize(t.PointSize);
    return font;
}

void SubstituteDialogFonts() {
    static const QString kDialogFamily = QStringLiteral("MS Sans Serif");
    // An existing substitution, from an earlier call or set elsewhere, is left as it is.
    if (!QFont::substitutes(kDialogFamily).isEmpty()) return;
    QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    // Keeps the family from being substituted by itself.
    if (sans.isEmpty() || sans == kDialogFamily) sans = QStringLiteral("Sans Serif");
    QFont::insertSubstitution(kDialogFamily, sans);
}

QString TemplateText(const char* text, int textId) {
    // The id wins over the literal text; a null text counts as empty.
    if (textId != 0) return QString::fromStdString(LoadString(textId));
    return QString::fromUtf8(text ? text : "");
}

int CheckedRadio(const QButtonGroup* group) {
    return group ? group->checkedId() : -1;
}

// An index without a button, such as -1 or 2 in a group of two, clears the whole group.
void SetCheckedRadio(QButtonGroup* group, int index) {
    if (!group) return;
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: lift the rule to clear them all.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

// Items and Groups are appended to, not cleared, so a form is built once.
void TemplateForm::Build(QWidget* host, const DialogTemplate& t) {
    Source = &t;
    Host = host;
    QButtonGroup* group = nullptr;
    int groupIndex = 0;
    for (const ControlTemplate& c : t.Controls) {
        QWidget* w = MakeControl(host, c);
        w->setProperty("brisuTemplateId", c.Id);
        w->setProperty("brisuControlKind", static_cast<int>(c.Kind));
        if (c.Id != -1) w->setObjectName(QStringLiteral("control%1").arg(c.Id));
        if (Has(c.Style, ControlStyle::Disabled)) w->setEnabled(false);
        // Hiding a child explicitly keeps it hidden when the host is shown.
        if (Has(c.Style, ControlStyle::Hidden)) w->setVisible(false);
        if (Has(c.Style, ControlStyle::NoFocus)) w->setFocusPolicy(Qt::NoFocus);
        if (c.Kind == ControlKind::RadioButton) {
            // The first radio button opens a group even without GroupStart. Controls of other
            // kinds in between do not end a group.
            if (group == nullptr || Has(c.Style, ControlStyle::GroupStart)) {
                group = new QButtonGroup(host);
                group->setExclusive(true);
                groupIndex = 0;
                // The group is filed under the id of its first button. In the save template that
                // is 1040, with "Questa" as index 0 and "Tutte" as index 1.
                Groups.emplace_back(c.Id, group);
            }
            group->addButton(static_cast<QRadioButton*>(w), groupIndex++);
        }
        Items.push_back({&c, w});
    }
}

QSize TemplateForm::Layout(const DialogUnits& units) {
    for (const Item& item : Items) {
        const ControlTemplate& c = *item.Entry;
        // Rect rounds the edges and subtracts, so neighbours that touch in dialog units touch in
        // pixels too. With BaseX 6, x = 7 and w = 7 give edges 11 and 21: a width of 10, though 7
        // units alone round to 11.
        QRect r = units.Rect(c.X, c.Y, c.W, c.H);
        if (c.Kind == ControlKind::Icon) {
            r.setSize(QSize(32, 32));
        } else if (c.Kind == ControlKind::ComboBox) {
            // The entry's height is that of the open list, so the box is cut to its own one-line
            // height; a smaller template height is kept.
            r.setHeight(std::min(r.height(), item.Widget->sizeHint().height()));
        }
        item.Widget->setGeometry(r);
    }
    // Before Build there is no template, and the size returned is invalid.
    return Source ? units.Size(Source->Width, Source->Height) : QSize();
}

// Labels may share the id -1, so only an id used once picks out a definite control.
QWidget* TemplateForm::ControlById(int id) const {
    for (const Item& item : Items)
        if (item.Entry->Id == id) return item.Widget;
    return nullptr;
}

// Only the id of a group's first button finds it; any other member's id gives nullptr.
QButtonGroup* TemplateForm::RadioGroup(int firstId) const {
    for (const auto& [id, group] : Groups)
        if (id == firstId) return group;
    return nullptr;
}

// Leads from a widget back to its table row; a widget this form did not build gives nullptr.
const ControlTemplate* TemplateForm::EntryOf(const QWidget* control) const {
    for (const Item& item : Items)
        if (item.Widget == control) return item.Entry;
    return nullptr;
}
