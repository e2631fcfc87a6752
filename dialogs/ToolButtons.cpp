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

}  // namespace orvex
