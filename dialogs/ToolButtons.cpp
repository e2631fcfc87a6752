/*
 * Makes text-only tool bar buttons and shows or hides them through the action QToolBar::addWidget
 * creates for each, because the bar lays out its items by action and a widget hidden directly
 * would not follow it.
 */
#include "dialogs/ToolButtons.h"

#include <QToolBar>
#include <QToolButton>

namespace orvex {

QToolButton* addToolButton(QToolBar* bar, const QString& name, const QString& text,
                           const QString& hint) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    return button;
}

void setToolButtonVisible(QToolButton* button, bool visible) {
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    // A button that sits outside a tool bar has no such action, so its own visibility is set.
    if (!bar) {
        button->setVisible(visible);
        return;
    }
    for (QAction* action : bar->actions())
        if (bar->widgetForAction(action) == button) action->setVisible(visible);
}

}  // namespace orvex
