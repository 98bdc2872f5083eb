/*
 * Builds a settings page from its template and keeps its minimum size in step with the font; the
 * size is not fixed, so the tab widget may make the page larger.
 */
#include "property_page.h"

#include <QEvent>

#include "apply_skin.h"
#include "string_table.h"

ZPropertyPage::ZPropertyPage(const DialogTemplate& t, int captionId, QWidget* parent) : QWidget(parent) {
    PageCaption =
        captionId != 0 ? QString::fromStdString(LoadString(captionId)) : TemplateText(t.Title, t.TitleId);
    BuildTemplate(this, t);
    setMinimumSize(units().Size(t.Width, t.Height));
    ApplySkin(this);
}

void ZPropertyPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange && Form.Template()) {
        setMinimumSize(LayoutTemplate(this));
        OnLayout();
    }
}
