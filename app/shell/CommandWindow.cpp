/*
 * A base window that hands its close to the command gate, whose end callback emits
 * programEndRequested either at once or after a working command has unwound.
 */
#include "app/shell/CommandWindow.h"

#include <QCloseEvent>

namespace bramblecast {

CommandWindow::CommandWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      pointer_(new WindowPointer(*this)),
      commands_([this] { emit programEndRequested(); })
{
}

void CommandWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    commands_.WindowClosed();
}

void CommandWindow::ChainTabOrder(const QList<QWidget*>& order)
{
    // With fewer than two controls the loop does nothing.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

}  // namespace bramblecast
